#include "platform/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/dos_error.h"
#include "platform/dos_fs.h"
#include "platform/dos_path.h"
#include "platform/host_calls.h"
#include "platform/setup.h"
#include "platform/text.h"

namespace qv {
namespace {

bool isNormalFile(const std::string& hostPath) {
  struct ::stat info;
  return host::stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isExecutableFile(const std::string& hostPath) {
  return isNormalFile(hostPath) && host::access(hostPath.c_str(), X_OK) == 0;
}

bool endsWithBat(const std::string& name) {
  return name.size() >= 4 && upperCaseAscii(name.substr(name.size() - 4)) == ".BAT";
}

// The host file a DOS path reaches; empty when its directory is missing or the
// name cannot be a DOS name.
std::string hostFileOf(const std::string& dosPath) {
  try {
    return hostPathOf(dosPath);
  } catch (const DosError&) {
    return {};
  }
}

// An executable of that name in a directory of the host PATH, found the way
// the drives' names are: without regard to case.
std::string searchHostPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string_view rest = path;
  while (!rest.empty()) {
    std::size_t colon = rest.find(':');
    std::string directory(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    if (directory.empty()) continue;
    // The program starts in the DOS directory's host directory, so a PATH
    // entry relative to where qvcmd started is made absolute.
    if (directory[0] != '/') directory = platformSetup().startHostDirectory + "/" + directory;
    std::string entry;
    try {
      entry = lookupEntry(directory, name, Where::current());
    } catch (const DosError&) {
      continue;  // a PATH entry that is missing or unreadable holds no program
    }
    if (entry.empty()) continue;
    std::string hostPath = directory + "/" + entry;
    if (isExecutableFile(hostPath)) return hostPath;
  }
  return {};
}

// The files DOS would run for `name`: NAME.COM and NAME.EXE, or the name
// itself when it ends in one of them; none for another extension.
std::vector<std::string> dosProgramNames(const std::string& name) {
  std::size_t nameAt = name.find_last_of(":\\");
  nameAt = nameAt == std::string::npos ? 0 : nameAt + 1;
  std::size_t dot = name.find('.', nameAt);
  if (dot == std::string::npos) return {name + ".COM", name + ".EXE"};
  std::string extension = upperCaseAscii(name.substr(dot));
  if (extension == ".COM" || extension == ".EXE") return {name};
  return {};
}

// The first DOS program file for `name`: in the directories of the DOS path
// for a bare name, else at the path written.
std::string searchDosPath(const std::string& name, bool bare,
                          const std::vector<std::string>& dosPath) {
  std::vector<std::string> directories = bare ? dosPath : std::vector<std::string>{""};
  for (const std::string& directory : directories) {
    std::string prefix =
        directory.empty() || directory.back() == '\\' ? directory : directory + "\\";
    for (const std::string& file : dosProgramNames(name)) {
      if (isNormalFile(hostFileOf(prefix + file))) return upperCaseAscii(prefix + file);
    }
  }
  return {};
}

}  // namespace

bool isHostProgram(const std::string& hostPath) {
  return isExecutableFile(hostPath);
}

std::string findOnHostPath(const std::string& name) {
  return searchHostPath(name);
}

FoundCommand findCommand(const std::string& name, const std::vector<std::string>& dosPath) {
  FoundCommand found;
  if (endsWithBat(name)) {
    if (isNormalFile(hostFileOf(name))) {
      found.kind = FoundCommand::Kind::batch;
      found.dosPath = name;
    }
    return found;
  }
  // A bare name is looked up on the PATH only, never in the current
  // directory, which may be one that callers fill (the inbound directory).
  const bool bare = name.find_first_of(":\\") == std::string::npos;
  std::string hostPath = bare ? searchHostPath(name) : hostFileOf(name);
  if (isExecutableFile(hostPath)) {
    found.kind = FoundCommand::Kind::program;
    found.hostPath = hostPath;
  } else if (std::string dosProgram = searchDosPath(name, bare, dosPath); !dosProgram.empty()) {
    found.kind = FoundCommand::Kind::dosProgram;
    found.dosPath = dosProgram;
  }
  return found;
}

}  // namespace qv
