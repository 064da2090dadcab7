// The output table's file. Only a table is ever replaced, and it is replaced
// whole or not at all: the rows go to a temporary file beside it, which takes
// the table's name once it is complete and on the device.
//
// Which way a name takes:
// - no such file, or a regular file with one link: a temporary file in the
//   same folder, renamed over the name at the end (a symbolic link is
//   followed to the file it names, and the link stays);
// - a regular file with more than one link, a table this process may not
//   write, one whose owner cannot be kept, a mount of its own (a file
//   bind-mounted there), or a folder that refuses new files: written in
//   place, as fopen "wb" does;
// - not a regular file (a device, a FIFO): written directly.
//
// The temporary file has no name while it is written where the system
// allows that (Linux's O_TMPFILE): a run that is killed leaves nothing.
// Elsewhere it is ".<table>.tabwerk-<8 of [0-9a-z]>", locked while open;
// each run first removes the files of that form for its own table that no
// running process holds, and no other file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform.h"
#include "row_writer.h"
#include "write_behind.h"

namespace tabwerk {

enum class TableStart {
    ready,
    not_a_table,    // an existing file that is no table: left as it is
    unreadable,     // an existing file that cannot be read: left as it is
    cannot_create,  // nothing could be opened for the table
};

enum class TableEnd {
    done,
    write_failed,  // the data could not be written or flushed
    refused,       // the complete table could not take the name
};

enum class TableWay { none, replace, in_place };

class TableFile final : private TableSink {
public:
    explicit TableFile(platform::TableFiles& files = platform::system_table_files());
    // A temporary file that did not take the table's name is removed.
    ~TableFile();
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    TableStart open(const char* name);
    TableWay way() const { return way_; }
    // The stream when written in place, else null.
    std::FILE* stream() const { return stream_; }
    // Where the writer puts the rows.
    // A temporary file is written behind (see WriteBehind).
    TableSink& sink() { return way_ == TableWay::in_place ? static_cast<TableSink&>(direct_) : behind_; }

    // After the last row: closes the table; with a temporary file, sets its
    // times, flushes it to the device and renames it over the table's name.
    // times null: the times are left as they are.
    TableEnd finish(const platform::FileTime* times);
    // Gives up: a temporary file is removed, the previous table stays.
    void abandon();

private:
    // The temporary file's writes, run by behind_ (on its thread).
    bool write(const char* data, std::size_t n) override;
    bool flush() override { return true; }
    TableStart in_place();
    TableStart make_temporary(bool fresh, const platform::NameStatus& like);
    TableStart opened(platform::Handle h, bool fresh, const platform::NameStatus& like);
    std::string temporary_name();
    bool take_a_name();

    platform::TableFiles& files_;
    TableWay way_ = TableWay::none;
    std::string name_;    // as given
    std::string target_;  // the file it leads to, links followed
    std::string base_;    // target_'s own name, without its folder
    platform::Folder folder_;
    bool folder_open_ = false;
    std::string prefix_;  // of every temporary name of this table
    std::string temp_;    // the temporary file's name in folder_, "" while it has none
    bool unnamed_ = false;
    platform::Handle handle_ = -1;
    bool open_ = false;
    std::uint64_t written_ = 0;
    std::FILE* stream_ = nullptr;
    StreamSink direct_{nullptr};
    // Last: it goes first, its thread with it, while the rest still stands.
    WriteBehind behind_{static_cast<TableSink&>(*this)};
};

}  // namespace tabwerk
