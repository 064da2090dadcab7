// Whether an existing file under the table's name is a table as tabwerk
// writes it, and so may be replaced. A logger's raw file can begin with
// "Datum;Zeit" too; it is told apart by its rows.
//
// A table is an empty file, or one whose first line (after an optional UTF-8
// byte order mark EF BB BF) is "Datum;Zeit" and zero or more ";name" cells
// (a name: any bytes but ';', CR and LF), ended by CR LF or by the end of the
// file, and whose complete lines in the kRowWindow bytes after it are rows as
// the row writer writes them:
//   DD.MM.YYYY;hh:mm:ss, then one ";value" for each name, then CR LF,
// a value being empty (no reading), inf, -inf, nan, -nan, or an optional
// '-', digits, a decimal mark ('.' or ',') and one digit. A line cut by the
// end of the window or of the file is not judged.
#pragma once

#include <cstddef>

#include "platform.h"

namespace tabwerk {

// Bytes after the first line whose complete lines are judged.
inline constexpr std::size_t kRowWindow = std::size_t{64} << 10;
// Longest first line looked for, its line end and a byte order mark included:
// a header of 80 000 columns with names of the longest kind (199 bytes), far
// beyond what a logger has. A longer first line is no table.
inline constexpr std::size_t kHeaderLimit = std::size_t{16} << 20;

struct HeadVerdict {
    enum Kind { table, no_table, more } kind;
    // With more: how many bytes from the start it needs (more than it had).
    std::size_t wanted = 0;
};

// The verdict on the first n bytes of a file; whole: they are all of it.
// Decided as soon as the bytes allow: a bad row refuses the file without
// the rest of the window.
HeadVerdict judge_head(const char* head, std::size_t n, bool whole);
// The same verdict with every row parsed: judge_head passes a row of the
// shape of the row before it (see LineShape) without. The twin that the
// fuzz target holds judge_head to.
HeadVerdict judge_head_plain(const char* head, std::size_t n, bool whole);

enum class Recognized {
    table,
    no_table,
    unreadable,  // cannot be opened or read
    busy,        // held open by another program that shares it with nobody
};

// Reads the head of an existing regular file through files.read_head (which
// leaves its times), as much as judge_head asks for, and judges it.
Recognized recognize_table(platform::TableFiles& files, const char* path);

}  // namespace tabwerk
