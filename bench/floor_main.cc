// quorvane_floor C-ROOT D-ROOT
//
// The floor of the scale runs: per ticket only what no TIC processor can
// avoid, on the board of scale_board.h, straight on the host. It reads the
// area table once and lists the inbound directory once, then for every
// ticket: opens and reads it, renames it to its work name, looks up the
// received file (one stat), renames it into its area's directory, appends
// one line each to the area's list, the receipt log, the bulletin and the
// message text (each kept open for the run), and deletes the work name.
// Exits 0 when every ticket was handled, 1 otherwise.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The whole of a small file, in one read where it fits.
bool readSmallFile(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bytes.resize(64 * 1024);
  std::size_t have = 0;
  for (;;) {
    const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
    if (have < bytes.size()) break;  // a short read of a regular file is its end
    bytes.resize(bytes.size() * 2);
  }
  bytes.resize(have);
  ::close(fd);
  return true;
}

// The value of the first line starting with `key` and a space.
std::string field(const std::string& text, const char* key) {
  const std::size_t length = std::strlen(key);
  for (std::size_t from = 0; from < text.size();) {
    std::size_t end = text.find('\r', from);
    if (end == std::string::npos) end = text.size();
    if (end - from > length && text.compare(from, length, key) == 0 && text[from + length] == ' ')
      return text.substr(from + length + 1, end - from - length - 1);
    from = end + 2;
  }
  return {};
}

int openAppend(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

bool writeLine(int fd, const std::string& line) {
  return ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

struct Area {
  std::string hostDirectory;
  int listFd = -1;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quorvane_floor C-ROOT D-ROOT\n");
    return 2;
  }
  const std::string c = argv[1];
  const std::string d = argv[2];
  const std::string start = c + "/WC/TIC";
  const std::string inbound = c + "/MAIL/INBOUND";

  // The area table: tag, description, target directory, file area.
  std::string table;
  if (!readSmallFile(start + "/QUORVANE.BBS", table)) return 1;
  std::unordered_map<std::string, Area> areas;
  for (std::size_t from = 0; from < table.size();) {
    std::size_t end = table.find('\r', from);
    if (end == std::string::npos) end = table.size();
    const std::string line = table.substr(from, end - from);
    from = end + 2;
    if (line.empty() || line[0] == ';') continue;
    std::vector<std::string> words;
    for (std::size_t at = 0; at < line.size();) {
      const std::size_t wordEnd = std::min(line.find(' ', at), line.size());
      if (wordEnd > at) words.push_back(line.substr(at, wordEnd - at));
      at = wordEnd + 1;
    }
    if (words.size() < 4) continue;
    std::string directory = (upper(words[2].substr(0, 1)) == "C" ? c : d) + words[2].substr(2);
    std::replace(directory.begin(), directory.end(), '\\', '/');
    areas[upper(words[0])] = Area{directory};
  }

  // One listing of the inbound directory: the tickets, and the host
  // spelling of every name.
  std::vector<std::string> tickets;
  std::unordered_map<std::string, std::string> hostNames;
  DIR* listing = ::opendir(inbound.c_str());
  if (!listing) return 1;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    const std::string capitals = upper(name);
    if (capitals.size() > 4 && capitals.compare(capitals.size() - 4, 4, ".TIC") == 0)
      tickets.push_back(name);
    hostNames.emplace(capitals, name);
  }
  ::closedir(listing);
  std::sort(tickets.begin(), tickets.end());

  const int receipts = openAppend(start + "/QUORVANE.LOG");
  const int bulletin = openAppend(c + "/WC/DISP/NEWFILES.BBS");
  const int message = openAppend(inbound + "/TEMP.MSG");
  if (receipts < 0 || bulletin < 0 || message < 0) return 1;
  bool whole = true;
  std::string text;
  for (const std::string& ticket : tickets) {
    const std::string ticketPath = inbound + "/" + ticket;
    if (!readSmallFile(ticketPath, text)) return 1;
    const std::string workPath = ticketPath.substr(0, ticketPath.size() - 4) + ".QVN";
    if (::rename(ticketPath.c_str(), workPath.c_str()) != 0) return 1;
    const std::string file = upper(field(text, "File"));
    const std::string description = field(text, "Desc");
    auto area = areas.find(upper(field(text, "Area")));
    const auto spelling = hostNames.find(file);
    struct stat info;
    const std::string received =
        inbound + "/" + (spelling == hostNames.end() ? file : spelling->second);
    const bool arrived = ::stat(received.c_str(), &info) == 0;
    if (area != areas.end() && arrived) {
      if (::rename(received.c_str(), (area->second.hostDirectory + file).c_str()) != 0)
        whole = false;
      if (area->second.listFd < 0)
        area->second.listFd = openAppend(inbound + "/" + area->first + ".BBS");
      whole = writeLine(area->second.listFd, file + "  " + description + "\r\n") && whole;
    }
    whole = writeLine(receipts, "Received " + file + " in area " + field(text, "Area") + "\r\n") &&
            writeLine(bulletin, "@0E@" + file + "  " + description + "\r\n") &&
            writeLine(message, file + "  " + description + "\r\n") && whole;
    if (::unlink(workPath.c_str()) != 0) whole = false;
  }
  for (auto& [tag, area] : areas)
    if (area.listFd >= 0) ::close(area.listFd);
  ::close(receipts);
  ::close(bulletin);
  ::close(message);
  return whole ? 0 : 1;
}
