// What a source the organiser names stands for: a file as it is, a PC's folder for its files.
#pragma once

#include "board_row.h"

#include <string>
#include <vector>

namespace quarvel::board {

/**
 * The files a source stands for: a regular file itself; a folder (a PC's program folder, or a
 * room's folder of them, two levels down at most) its Note.ini and History.db files, in the
 * order of their paths. Anything else (a device, a pipe, a socket) and a folder without such
 * files are listed in the errors and stand for nothing, and so is every folder down there that
 * cannot be opened or listed, with the reason.
 */
std::vector<std::string> filesOfSource(const std::string& path, BoardData& data);

/**
 * The file (up to `limit` bytes), read without waiting on anyone: a path that is no regular
 * file by the time it is opened is refused. False with the reason in `error` when it cannot
 * be read.
 */
bool readRegularFile(const std::string& path, std::string& bytes, std::string& error,
                     std::size_t limit = std::string::npos);

} // namespace quarvel::board
