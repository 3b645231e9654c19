// TIC files as this system reads them, and the checks that keep a ticket's
// fields, which come from outside, from reaching anything but the one
// received file in the inbound directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "board/area_table.h"
#include "platform/dos_fs.h"

namespace qv {

/// The facts taken from one TIC file.
struct Ticket {
  std::string area;      // Area line: at most 8 characters, upper-cased
  std::string file;      // File line: upper-cased
  std::string desc;      // Desc line: at most 70 bytes, control bytes blanked
  std::string from;      // From line: the sender's address
  std::string password;  // Pw line: never logged or shown
  std::string size;      // Size line: the file's length in decimal
  std::string crc;       // Crc line: the file's CRC-32 in hexadecimal
  std::string replaces;  // Replaces line: upper-cased; older versions
};

/// What the text of one ticket gives. Every reading starts from empty
/// fields, so nothing is carried over from an earlier ticket.
struct TicketReading {
  Ticket ticket;
  bool hasArea = false;
  bool hasFile = false;
  bool hasSize = false;
  bool hasCrc = false;
  bool hasReplaces = false;
  bool lineTooLong = false;   // a line beyond the text limit
  bool fileTooLarge = false;  // beyond kMaxTicketBytes, not read
  HostEntryIdentity read;     // the host file the text was read from
};

/// The largest ticket file that is read at all; real tickets are a few
/// kilobytes, and a larger file is set aside unread rather than held in memory.
inline constexpr std::int64_t kMaxTicketBytes = 1024 * 1024;

/// Reads the lines of a ticket's text as readLine does (a line ends at CR LF,
/// CR or LF alone, Ctrl-Z ends the text; a UTF-8 byte-order mark in front is
/// passed over) and takes the
/// fields of the lines whose keyword is Area, File, Desc, From, Pw, Size, Crc
/// or Replaces in any letter case. The keyword ends at the first blank or
/// tab; a line without one is no keyword line. The last line of a keyword
/// wins, whatever its spelling. Blanks and tabs around a value are no part of
/// it, but the description is every byte after the separator, each control
/// byte a blank. A line longer than the text limit stops the reading with
/// `lineTooLong`.
TicketReading parseTicket(std::string_view text);

/// Reads the ticket file of that name in the current directory and parses
/// it; the file is only read. One beyond kMaxTicketBytes is not read and
/// comes back `fileTooLarge`.
TicketReading readTicket(const std::string& ticketName);
/// The same, the text read into `text`, whose buffer a scan reuses from
/// ticket to ticket.
TicketReading readTicket(const std::string& ticketName, std::string& text);

/// Why the ticket's file may not go into its area's directory: its name is
/// QUORVANE.CPY, the copy a move there makes, or the list name of an area
/// that uses the same directory (the same host directory, links resolved).
/// `area` is the ticket's own line of the table `areas`.
std::string placementClash(const Ticket& ticket, const AreaEntry& area, const AreaTable& areas);

/// Why placing the ticket's file would fail, asked before any entry is made
/// for it, so that one file never ends this run and every later one: its
/// name is a directory in the area's directory, two spellings of it lie
/// there (OLD.ZIP and old.zip), the older copy there is read-only, or the
/// received file cannot be read. Empty when placing can go ahead.
std::string placingProblem(const Ticket& ticket, const AreaEntry& area);

/// True when the tag followed by ".BBS" is a plain DOS file name.
bool canNameAreaList(std::string_view tag);

/// True when a ticket's "Area " line can give `tag`: capitals as upperCase
/// makes them, and at most 8 characters.
bool canBeTicketArea(std::string_view tag);

/// Why a reading cannot be processed, in words fit for the error log (no
/// field value is quoted); empty when its fields can be used. Besides names
/// that are no plain DOS names, a `file` is refused under the names the run
/// gives tickets in the inbound directory: *.TIC, *.QVN, *.BAD, *.B01 to
/// *.B99; and the mail tosser's packets and bundles (*.PKT, 0000FFFF.MO0
/// and the like).
std::string ticketProblem(const TicketReading& reading);

/// True for the names the run gives tickets: *.TIC, their work names
/// *.QVN and the set-aside names *.BAD and *.B01 to *.B99. A received file
/// under such a name would be read as a ticket, or deleted or replaced as a
/// finished one.
bool isRunFileName(std::string_view name);

/// " (1234 bytes)" for a received file of that length.
std::string sizeNoteOf(std::int64_t length);

/// Why the inbound's entry under a ticket's file name must not be taken,
/// told without following a link: a symbolic link, a file with more than
/// one link, a directory, a FIFO, a device. Empty for a regular file with
/// one link, or none at all.
std::string receivedFileProblem(const std::string& file);

/// The ticket name less its last four characters (".TIC"), then `extension`
/// (".QVN" gives the work name, ".BAD" the set-aside name).
std::string renamedTicket(const std::string& ticketName, std::string_view extension);

}  // namespace qv
