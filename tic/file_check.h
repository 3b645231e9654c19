// Whether a received file is the file its ticket describes: the ticket's
// Size and Crc lines, the file's CRC-32, and the second copies a mail
// program keeps of a name that was already waiting.
#pragma once

#include <cstdint>
#include <string>

#include "tic/claimed_files.h"
#include "tic/ticket.h"

namespace qv {

/// What a ticket's Size and Crc lines say of its file.
struct FileExpectation {
  bool hasSize = false;
  std::int64_t size = 0;
  bool hasCrc = false;
  std::uint32_t crc = 0;
};

/// The lines' values: a Size of decimal digits, a Crc of hexadecimal digits
/// in either letter case (leading zeros do not count). Why a line cannot be
/// used, in words fit for the error log; empty when both can.
std::string readExpectation(const TicketReading& reading, FileExpectation& expectation);

/// The CRC-32 of zlib and PKZIP over the whole file `name` of the current
/// directory, visited in pieces of bounded size.
std::uint32_t fileCrc32(const std::string& name);

/// Why the file `name`, found as `found`, is not the one expected, in words
/// fit for the error log; empty when it is. The CRC-32 is read only when the
/// lengths agree, from the very file found: "File changed while it was
/// checked" when another file took its place or it changed (cut short, grown,
/// written) while it was read.
std::string fileMismatch(const std::string& name, const FileState& found,
                         const FileExpectation& expectation);

/// Where the bytes of a ticket's file wait in the inbound directory.
struct Arrival {
  std::string source;  // empty: the file has not arrived
  std::int64_t length = 0;
  FileState checked;    // the file as the check found it
  std::string problem;  // why the arrived file is not the one the ticket describes
};

/// The file `file` of the current directory when it is a regular file with
/// one link that holds bytes and no ticket of the run claimed, or with
/// `checking`, when that one is missing, claimed or not the one expected, a
/// second copy of the name that is (findMatchingDuplicate). A claimed file
/// without such a copy is the problem "File was taken by ticket X.TIC".
/// Nothing is created to find out; an empty file is deleted unless
/// `holding`. Ends a directory search in progress.
Arrival findArrival(const std::string& file, const FileExpectation& expectation, bool checking,
                    bool holding, const ClaimedFiles& claimed);

/// A second copy of `file` that matches the ticket and no ticket claimed:
/// a host name of the file's name in any letter case, "." and 1 to 3
/// digits, as a mail program stores a file whose name was already waiting.
/// Empty when the ticket states neither Size nor Crc, or none matches. Ends
/// a directory search in progress.
std::string findMatchingDuplicate(const std::string& file, const FileExpectation& expectation,
                                  const ClaimedFiles& claimed, FileState& checked);

}  // namespace qv
