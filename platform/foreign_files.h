// Directories that another program keeps under names of its own, as the mail
// program keeps its outbound: names are spelt exactly as given (small
// letters too), found without regard to case, and every look asks the host
// afresh, since that program changes them at any moment. No remembered
// listing takes part.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"

namespace qv {

/// A directory by the DOS path it was taken by and the host directory that
/// path reached then.
struct ForeignDirectory {
  std::string dosPath;
  std::string hostPath;
};

/// The existing directory a DOS path names; 76 when it is missing or no
/// directory.
ForeignDirectory foreignDirectory(std::string_view dosPath, const Where& where = Where::current());

/// The directory `name` in `parent`, spelt exactly as `name` (the mail
/// program looks at no other spelling), made when missing. 75 when the name
/// is taken by something other than a directory.
ForeignDirectory foreignSubdirectory(const ForeignDirectory& parent, std::string_view name,
                                     const Where& where = Where::current());

/// The directory beside `directory` whose name is the host's spelling of
/// its name followed by `suffix` (outb and ".002" give outb.002), spelt
/// exactly so and made when missing, as foreignSubdirectory does.
ForeignDirectory foreignSibling(const ForeignDirectory& directory, std::string_view suffix,
                                const Where& where = Where::current());

/// The host spelling of `name` in the directory, matched without regard to
/// case, the exact spelling first, else the first in byte order; empty when
/// there is none.
std::string foreignSpelling(const ForeignDirectory& directory, std::string_view name,
                            const Where& where = Where::current());

/// foreignSpelling of each of `names`, from one look at the directory.
std::vector<std::string> foreignSpellings(const ForeignDirectory& directory,
                                          const std::vector<std::string_view>& names,
                                          const Where& where = Where::current());

/// Every name in the directory as the host spells it, in capitals, read
/// afresh: one look for a step that asks about many names.
std::set<std::string> foreignNamesInCapitals(const ForeignDirectory& directory,
                                             const Where& where = Where::current());

/// The DOS path of `name` in the directory, for the operator's messages.
std::string foreignDosPath(const ForeignDirectory& directory, std::string_view name);

/// The full host path of `name` (spelt as given) in the directory.
std::string foreignHostPath(const ForeignDirectory& directory, std::string_view name);

/// Creates the file `name` holding `bytes`, with the permission bits `mode`
/// (the host's umask narrowing them), never over an entry that exists, a
/// symbolic link included, so that two programs can never both make it.
/// False when the name is taken; any other failure raises, and what was made
/// of the file is removed again.
bool createForeignFile(const ForeignDirectory& directory, std::string_view name,
                       std::string_view bytes, unsigned mode,
                       const Where& where = Where::current());

/// The same, the file only ever there whole, even after a stop that no
/// handler sees (a busy flag without its process id would count as held
/// for good): the bytes are written under the name followed by "~qv" first,
/// then given the name where it is free.
bool createWholeForeignFile(const ForeignDirectory& directory, std::string_view name,
                            std::string_view bytes, unsigned mode,
                            const Where& where = Where::current());

/// Appends `bytes` to the file `name`, created when missing, never through
/// a symbolic link; the bytes go in one write where the host takes them so,
/// and a write the host takes only in part is cut off again.
void appendForeignFile(const ForeignDirectory& directory, std::string_view name,
                       std::string_view bytes, const Where& where = Where::current());

/// The first `limit` bytes (fewer when shorter) of the file `name`, never
/// through a symbolic link; nothing when it is missing.
std::optional<std::string> readForeignFile(const ForeignDirectory& directory, std::string_view name,
                                           std::size_t limit,
                                           const Where& where = Where::current());

/// Deletes the file `name`; false when it was gone already.
bool removeForeignFile(const ForeignDirectory& directory, std::string_view name,
                       const Where& where = Where::current());

/// True while a process of that id exists, whoever runs it; false for an
/// id that no process has (or no id at all: 0 or less).
bool processIsRunning(long processId);

/// This process's id.
long ownProcessId();

/// Waits `milliseconds` in real time, whatever the no-wait setting: for
/// waits that another program decides the end of.
void sleepMilliseconds(int milliseconds);

}  // namespace qv
