// An open file, or the console device "CONS:", held by a File from open to
// close. Writes go to the host at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_fs.h"
#include "platform/text.h"

namespace qv {

enum class FileMode { input, output, append, binary };

/// How many files a step may keep open at once for the length of the run:
/// half of what the host allows the process, so that the rest of the run
/// always finds descriptors; at least 1.
std::size_t filesToKeepOpen();

/// Move-only: the file closes itself when its File goes, so that a step that
/// throws leaves nothing open; that close reports no failure. Where a failed
/// close matters, close() reports it. A closed or moved-from File raises 52 on
/// every use.
class File {
 public:
  /// Opens `name` (a DOS path, letters a-z folded) in `mode`.
  /// input: must exist (53). output: created or emptied. append: created, or
  /// written from the first Ctrl-Z of its last 256 bytes, else from its end.
  /// binary: read-write from 0, created with length 0; read-only files open
  /// for reading only. "CONS:" is the console (mode output only, else 54).
  /// Raises 64 for an empty or wildcard name, 76 for a missing directory of
  /// the path, 75 for refused access.
  /// A name that exists (a symbolic link too, even one that leads nowhere) is
  /// opened, never created; a missing one is created, never through a link.
  static File open(std::string_view name, FileMode mode, const Where& where = Where::current());
  /// Opens a plain file for reading its bytes as mode binary does: a regular
  /// file with one link, its last name no symbolic link. A missing file
  /// raises 53; a link, a FIFO (not waited for), a device, a directory or a
  /// file with further links raises 75 and nothing of it is read.
  static File openPlain(std::string_view name, const Where& where = Where::current());
  /// After openPlain: the file's length when the descriptor was judged, so
  /// that a caller reading it whole need not ask again; -1 otherwise.
  std::int64_t plainLength() const { return plainLength_; }
  /// After openPlain: the host file the descriptor holds; none otherwise.
  const HostEntryIdentity& plainFile() const { return plainFile_; }

  /// The file the descriptor holds, as the host tells it now.
  FileState hostState(const Where& where = Where::current()) const;

  /// Holds no file, as a closed one.
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  /// Closes now and raises the host's failure to close; closing a closed File
  /// does nothing.
  void close(const Where& where = Where::current());
  /// What was written is on the disk before it returns, so that it outlasts
  /// a power cut; raises the host's failure.
  void syncToDisk(const Where& where = Where::current());
  bool isOpen() const { return open_; }
  /// Where the next write lands, known without asking the host: for a file
  /// that only the run writes, the length to cut it back to so as to undo
  /// the writes that follow.
  std::int64_t writePosition() const { return position_; }

  /// Current length in bytes; the position stays.
  std::int64_t length(const Where& where = Where::current());
  /// input: no byte left or the next is Ctrl-Z. binary: the last readBytes was
  /// short. output and append raise 54.
  bool atEnd(const Where& where = Where::current());
  /// The next line without its end: CR LF, CR or LF alone ends it, Ctrl-Z
  /// ends the file unconsumed. Nothing left raises 62; a line over the text
  /// limit raises 15; a file not in mode input raises 54.
  std::string readLine(const Where& where = Where::current());
  /// readLine into `line`, which it replaces: a caller reading line after
  /// line reuses one buffer.
  void readLineInto(std::string& line, const Where& where = Where::current());
  /// Right after open in mode input: passes over a UTF-8 byte-order mark at
  /// the start of the file, which editors on the host may put in front of
  /// the files the operator writes. A file not in mode input raises 54.
  void skipByteOrderMark(const Where& where = Where::current());

  void writeText(std::string_view text, const Where& where = Where::current());
  /// writeText then endLine in one host write, so a stop between calls leaves
  /// no half line.
  void writeLine(std::string_view text, const Where& where = Where::current());
  /// Lines composed from column 1, in one host write; the column goes on from
  /// theirs.
  void writeLines(const TextLines& lines, const Where& where = Where::current());
  /// n spaces, n taken modulo 256.
  void writeSpaces(long n, const Where& where = Where::current());
  /// Pads so that the next byte lands in the 1-based column; when the line is
  /// already past it, CR LF first. Columns outside 1 to 256 count as 1.
  void tabTo(int column, const Where& where = Where::current());

  /// Mode binary only: up to n bytes from the position, fewer at the end.
  std::string readBytes(std::size_t n, const Where& where = Where::current());
  /// readBytes into the caller's buffer, so that a long file read piece by
  /// piece reuses one buffer: the number of bytes read, fewer at the end.
  std::size_t readBytesInto(char* buffer, std::size_t n, const Where& where = Where::current());
  /// Mode binary only: every byte from the position to the end of the file,
  /// handed to `visit` in order in pieces of bounded size, as readBytesInto
  /// would read them; the position ends at the end. The pieces are mapped
  /// from the host's cache, which spares copying them, as far as the length
  /// at the call goes and while the file still holds them; beyond that, or
  /// where the host maps nothing, they are read. A piece lasts only for its
  /// call of `visit`, which only reads it. A file cut short by another
  /// process while a mapped piece is visited raises 57 (that visit ends at
  /// the first byte gone).
  void visitBytes(const std::function<void(std::string_view)>& visit,
                  const Where& where = Where::current());
  /// Mode binary only: the bytes at the position, extending the file.
  void writeBytes(std::string_view bytes, const Where& where = Where::current());
  /// Mode binary only: the bytes at `offset`, the position staying; each
  /// byte goes to the host before the call returns. A write the host takes
  /// only in part cuts the file back to `offset`.
  void writeBytesAt(std::int64_t offset, std::string_view bytes,
                    const Where& where = Where::current());
  /// Mode binary only: the next read or write happens at `offset`.
  void seekTo(std::int64_t offset, const Where& where = Where::current());
  /// Mode binary only: cuts the file to `length` bytes.
  void truncateTo(std::int64_t length, const Where& where = Where::current());

 private:
  void takeFrom(File& other) noexcept;
  void closeQuietly() noexcept;
  void forgetWhatWasFound() noexcept;
  void requireOpen(const Where& where) const;
  void putBytes(std::string_view bytes, const Where& where);
  [[noreturn]] void raiseWriteFailure(int cause, const Where& where) const;
  void writeCounted(std::string_view bytes, const Where& where);
  void endLine(const Where& where);
  bool fillBuffer(const Where& where);
  void visitMapped(std::int64_t end, const std::function<void(std::string_view)>& visit,
                   const Where& where);

  bool open_ = false;
  bool console_ = false;
  bool readOnly_ = false;
  FileMode mode_ = FileMode::input;
  int fd_ = -1;
  std::string name_;           // as given, for messages
  std::int64_t position_ = 0;  // binary: where the next read or write happens
  long column_ = 0;
  bool shortRead_ = false;
  // Mode input reads ahead into `buffer_`, made at the first read and never
  // cleared before a read fills it; its bytes from `bufferAt_` to
  // `bufferLength_` are still to be read.
  std::unique_ptr<char[]> buffer_;
  std::size_t bufferLength_ = 0;
  std::size_t bufferAt_ = 0;
  std::string line_;  // writeLine's text and line end, composed for one write
  bool hostEnd_ = false;
  // Mode input: a regular file, whose read that returns less than asked
  // reached its end.
  bool regularFile_ = false;
  std::int64_t plainLength_ = -1;
  HostEntryIdentity plainFile_;
  // Where a file opened for writing lies on the host: what a lookup found of
  // it, its length above all, no longer holds once it is closed.
  std::string hostDirectory_;
  std::string hostEntry_;
};

/// Every line of a text file, as readLine splits them (mode input).
std::vector<std::string> readTextLines(std::string_view name,
                                       const Where& where = Where::current());

/// The lines of a note that the program writes for itself in one piece, each
/// closed by CR LF, read whole in mode binary: a last line without its CR LF
/// is left out, so that a note cut short while it was written shows fewer
/// lines than a whole one.
std::vector<std::string> readClosedLines(std::string_view name,
                                         const Where& where = Where::current());
/// The same lines handed to `visit` one after another, read piece by piece,
/// so that a long note is never held whole; a line lasts only for its call.
void forEachClosedLine(std::string_view name, const std::function<void(std::string_view)>& visit,
                       const Where& where = Where::current());

}  // namespace qv
