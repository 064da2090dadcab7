// A power cut at any point of replacing the table leaves under its name the
// old table or the complete new one: never a mix, a part of one or nothing.
//
// An in-memory file system stands in for the system. It records the calls
// that change the device and keeps apart what the device surely holds from
// what only the running system sees, by the rules of a POSIX disk that the
// replacement relies on:
// - a file's data, times and owner are on the device once the file is
//   synced; until then each write may have reached it whole, in part (its
//   first half stands for any torn write) or not, and so may each change of
//   times or owner;
// - a change of the folder's entries (a new name, a link, a rename, a
//   removal) is on the device once the folder is synced; until then each
//   may have reached it or not, independently of the others. A rename that
//   reached it carries the file, with whatever of its data is there.
// A real TableFile runs a conversion against it; then, for the cut after
// every one of those calls, the states the device may be left in are built
// and the table's name is looked at. Once finish has said done, only the
// new table will do.
#include "table_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using tabwerk::TableEnd;
using tabwerk::TableFile;
using tabwerk::TableStart;
namespace platform = tabwerk::platform;

constexpr char kFolder[] = "d/";
constexpr char kTable[] = "tab.csv";
constexpr char kTablePath[] = "d/tab.csv";
// Every temporary name of the table: this and 8 of [0-9a-z].
constexpr char kTemporary[] = ".tab.csv.tabwerk-";

struct File {
    std::string data;
    platform::FileTime time;
    std::uint32_t mode = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};

// The one folder's names, and the files they lead to.
struct Disk {
    std::map<std::string, int> names;
    std::map<int, File> files;
};

// A call that changes the device.
struct Op {
    enum Kind {
        make,      // a new file without a name: on the device or not, no one sees it
        write,     // bytes at offset
        set_times,
        keep_owner,  // mode, owner, group
        truncate,  // fopen "wb" of an existing file
        sync,      // the file's changes are on the device
        link,      // name now leads to file (create, give_name)
        rename,    // name's file now under to, name gone
        unlink,    // name gone
        sync_folder,
    };
    explicit Op(Kind k, int f = 0, std::string n = {}) : kind(k), file(f), name(std::move(n)) {}
    Kind kind;
    int file;
    std::string name;
    std::string to;
    std::uint64_t offset = 0;
    std::string bytes;
    platform::FileTime time;
    std::uint32_t mode = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};

bool changes_file(const Op& op) {
    return op.kind == Op::write || op.kind == Op::set_times || op.kind == Op::keep_owner || op.kind == Op::truncate;
}

bool changes_folder(const Op& op) { return op.kind == Op::link || op.kind == Op::rename || op.kind == Op::unlink; }

// torn: only the first half of a write's bytes.
void apply(Disk& disk, const Op& op, bool torn) {
    File& f = disk.files[op.file];
    switch (op.kind) {
        case Op::make: f = File{{}, {}, op.mode, op.owner, op.group}; break;
        case Op::write: {
            const std::size_t n = torn ? op.bytes.size() / 2 : op.bytes.size();
            if (f.data.size() < op.offset + n) f.data.resize(op.offset + n, '\0');
            f.data.replace(op.offset, n, op.bytes, 0, n);
            break;
        }
        case Op::set_times: f.time = op.time; break;
        case Op::keep_owner:
            f.mode = op.mode;
            f.owner = op.owner;
            f.group = op.group;
            break;
        case Op::truncate: f.data.clear(); break;
        case Op::link: disk.names[op.name] = op.file; break;
        case Op::rename:
            disk.names[op.to] = op.file;
            disk.names.erase(op.name);
            break;
        case Op::unlink: disk.names.erase(op.name); break;
        case Op::sync:
        case Op::sync_folder: break;
    }
}

std::string describe(const Op& op) {
    const std::string file = "#" + std::to_string(op.file);
    switch (op.kind) {
        case Op::make: return "make " + file;
        case Op::write:
            return "write " + file + " @" + std::to_string(op.offset) + " +" + std::to_string(op.bytes.size());
        case Op::set_times: return "set_times " + file;
        case Op::keep_owner: return "keep_owner " + file;
        case Op::truncate: return "truncate " + file;
        case Op::sync: return "sync " + file;
        case Op::link: return "link " + op.name + " -> " + file;
        case Op::rename: return "rename " + op.name + " -> " + op.to;
        case Op::unlink: return "unlink " + op.name;
        case Op::sync_folder: return "sync_folder";
    }
    return {};
}

bool temporary_name(const std::string& name) {
    const std::string prefix = kTemporary;
    if (name.size() != prefix.size() + 8 || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'z'))) return false;
    }
    return true;
}

// The system as TableFile sees it: one folder, "d/", of regular files.
// Its answers come from the state with every change applied; the writes come
// from the write-behind thread, so every call holds the lock.
class ModelFiles final : public platform::TableFiles {
public:
    ModelFiles(const Disk& start, bool unnamed, bool closed_first)
        : now_(start), unnamed_(unnamed), closed_first_(closed_first) {
        for (const auto& [n, f] : start.files) next_file_ = std::max(next_file_, n + 1);
    }

    std::vector<Op> ops() {
        const std::lock_guard<std::mutex> hold(mutex_);
        return ops_;
    }

    platform::NameStatus inspect(const char* path, bool) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        platform::NameStatus st;
        const auto it = now_.names.find(in_folder(path));
        if (it == now_.names.end()) return st;
        const File& f = now_.files.at(it->second);
        st.exists = true;
        st.regular = true;
        st.links = 0;
        for (const auto& [name, file] : now_.names) st.links += file == it->second ? 1 : 0;
        st.mode = f.mode;
        st.owner = f.owner;
        st.group = f.group;
        return st;
    }
    bool read_link(const char*, std::string&) override { return false; }
    platform::Head read_head(const char* path, char* buffer, std::size_t size, std::size_t& got) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        const auto it = now_.names.find(in_folder(path));
        if (it == now_.names.end()) return platform::Head::unreadable;
        got = now_.files.at(it->second).data.copy(buffer, size);
        return platform::Head::read;
    }
    bool may_write(const char*) override { return true; }
    bool open_folder(const char* path, platform::Folder& out) override {
        if (std::string(path) != kFolder) return false;
        out.handle = 1;
        out.path = path;
        return true;
    }
    void close_folder(platform::Folder&) override {}
    bool mount_root(const platform::Folder&, const char*) override { return false; }
    std::size_t name_max(const platform::Folder&) override { return 255; }
    std::uint64_t random() override {
        const std::lock_guard<std::mutex> hold(mutex_);
        random_ = random_ * 6364136223846793005u + 1442695040888963407u;
        return random_ >> 16;
    }
    void sweep(const platform::Folder&, const char* prefix, std::size_t random_chars) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        const std::string p = prefix;
        std::vector<std::string> gone;
        for (const auto& [name, file] : now_.names) {
            bool ours = name.size() == p.size() + random_chars && name.compare(0, p.size(), p) == 0;
            for (std::size_t i = p.size(); ours && i < name.size(); ++i)
                ours = (name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'z');
            if (ours && open_.count(file) == 0) gone.push_back(name);
        }
        for (const std::string& name : gone) record(Op{Op::unlink, 0, name});
    }
    platform::Made create_unnamed(const platform::Folder&, bool fresh, platform::Handle& out) override {
        if (!unnamed_) return platform::Made::refused;
        const std::lock_guard<std::mutex> hold(mutex_);
        out = make_file(fresh);
        return platform::Made::ok;
    }
    platform::Made create(const platform::Folder&, const char* name, bool fresh, platform::Handle& out) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        if (now_.names.count(name) != 0) return platform::Made::exists;
        const int file = make_file(fresh);
        record(Op{Op::link, file, name});
        out = file;
        return platform::Made::ok;
    }
    platform::Made give_name(platform::Handle file, const platform::Folder&, const char* name) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        if (now_.names.count(name) != 0) return platform::Made::exists;
        record(Op{Op::link, id(file), name});
        return platform::Made::ok;
    }
    bool still_named(platform::Handle file, const platform::Folder&, const char* name) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        const auto it = now_.names.find(name);
        return it != now_.names.end() && it->second == id(file);
    }
    bool keep_owner(platform::Handle file, const platform::NameStatus& like, const char*) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        Op op{Op::keep_owner, id(file)};
        op.mode = like.mode;
        op.owner = like.owner;
        op.group = like.group;
        record(op);
        return true;
    }
    bool write(platform::Handle file, const char* data, std::size_t n) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        Op op{Op::write, id(file)};
        op.offset = now_.files.at(id(file)).data.size();
        op.bytes.assign(data, n);
        record(op);
        return true;
    }
    // Starts the write to the device; nothing is sure before sync.
    void write_back(platform::Handle, std::uint64_t, std::size_t) override {}
    bool set_times(platform::Handle file, const platform::FileTime& time) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        Op op{Op::set_times, id(file)};
        op.time = time;
        record(op);
        return true;
    }
    bool sync(platform::Handle file) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        record(Op{Op::sync, id(file)});
        return true;
    }
    bool close(platform::Handle file) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        open_.erase(id(file));
        return true;
    }
    bool replace(const platform::Folder&, const char* from, const char* to, const char*) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        const auto it = now_.names.find(from);
        if (it == now_.names.end()) return false;
        Op op{Op::rename, it->second, from};
        op.to = to;
        record(op);
        return true;
    }
    bool renames_open_files() override { return !closed_first_; }
    bool remove(const platform::Folder&, const char* name) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        if (now_.names.count(name) == 0) return false;
        record(Op{Op::unlink, 0, name});
        return true;
    }
    void sync_folder(const platform::Folder&) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        record(Op{Op::sync_folder});
    }
    // fopen "wb" empties the table at once; the rows go to a stream this
    // does not follow, and nothing syncs them.
    std::FILE* open_direct(const char* path) override {
        const std::lock_guard<std::mutex> hold(mutex_);
        const std::string name = in_folder(path);
        const auto it = now_.names.find(name);
        if (it != now_.names.end()) {
            record(Op{Op::truncate, it->second});
        } else if (!name.empty()) {
            record(Op{Op::link, make_file(true), name});
        }
        return std::tmpfile();
    }

private:
    static std::string in_folder(const char* path) {
        const std::string p = path;
        return p.rfind(kFolder, 0) == 0 ? p.substr(sizeof kFolder - 1) : std::string();
    }
    static int id(platform::Handle h) { return static_cast<int>(h); }
    int make_file(bool fresh) {
        const int file = next_file_++;
        Op op{Op::make, file};
        op.mode = fresh ? 0666 : 0600;
        record(op);
        open_.insert(file);
        return file;
    }
    void record(const Op& op) {
        apply(now_, op, false);
        ops_.push_back(op);
    }

    std::mutex mutex_;
    Disk now_;
    std::vector<Op> ops_;
    std::set<int> open_;
    bool unnamed_;
    bool closed_first_;  // renames no open file, as Windows
    int next_file_ = 1;
    std::uint64_t random_ = 20270102;
};

// The device after a cut: what it surely holds, and the changes since the
// last sync of their file or folder, in order, each of which may be there.
struct Cut {
    Disk sure;
    std::vector<const Op*> maybe;
};

Cut cut_after(const Disk& start, const std::vector<Op>& ops, std::size_t k) {
    Cut cut{start, {}};
    auto settle = [&cut](auto which) {
        std::vector<const Op*> left;
        for (const Op* op : cut.maybe) {
            if (which(*op)) {
                apply(cut.sure, *op, false);
            } else {
                left.push_back(op);
            }
        }
        cut.maybe = left;
    };
    for (std::size_t i = 0; i < k; ++i) {
        const Op& op = ops[i];
        switch (op.kind) {
            case Op::make: apply(cut.sure, op, false); break;
            case Op::sync: settle([&op](const Op& o) { return changes_file(o) && o.file == op.file; }); break;
            case Op::sync_folder: settle(changes_folder); break;
            default: cut.maybe.push_back(&op);
        }
    }
    return cut;
}

// A change left out (0), there (1), or a write's first half there (2).
int ways(const Op& op) { return op.kind == Op::write ? 3 : 2; }

// Every combination when they are at most this many (twelve changes that
// are there or not); otherwise none, all and kSampled picked at random.
constexpr std::uint64_t kEveryUpTo = 4096;
constexpr int kSampled = 64;

std::vector<std::vector<int>> choices(const Cut& cut, std::mt19937_64& random) {
    const std::size_t n = cut.maybe.size();
    std::uint64_t combinations = 1;
    for (const Op* op : cut.maybe) {
        combinations *= static_cast<std::uint64_t>(ways(*op));
        if (combinations > kEveryUpTo) break;
    }
    std::vector<std::vector<int>> out;
    if (combinations <= kEveryUpTo) {
        std::vector<int> c(n, 0);
        for (;;) {
            out.push_back(c);
            std::size_t i = 0;
            while (i < n && ++c[i] == ways(*cut.maybe[i])) c[i++] = 0;
            if (i == n) return out;
        }
    }
    out.emplace_back(n, 0);
    out.emplace_back(n, 1);
    for (int s = 0; s < kSampled; ++s) {
        std::vector<int> c(n);
        for (std::size_t i = 0; i < n; ++i) c[i] = static_cast<int>(random() % static_cast<std::uint64_t>(ways(*cut.maybe[i])));
        out.push_back(c);
    }
    return out;
}

const platform::FileTime kOldTime{946684800, 0};
const platform::FileTime kNewTime{1798761600, 500};
constexpr std::uint32_t kOldMode = 0640;
constexpr std::uint32_t kOldOwner = 1000;
constexpr std::uint32_t kOldGroup = 100;
const std::string kOld = "Datum;Zeit;alt\r\n01.01.2000;00:00:00;1.0\r\n";

// The new table's blocks, as the row writer hands them over.
std::vector<std::string> new_blocks() {
    std::vector<std::string> blocks;
    for (int b = 0; b < 6; ++b) {
        std::string block = b == 0 ? "Datum;Zeit;neu\r\n" : "";
        for (int row = 0; row < 3; ++row)
            block += "02.01.2027;0" + std::to_string(b) + ":00:0" + std::to_string(row) + ";" + std::to_string(b) + ".5\r\n";
        blocks.push_back(block);
    }
    return blocks;
}

struct Case {
    const char* name;
    bool unnamed;  // the system gives unnamed files
    bool existed;  // a table was there before
    bool closed_first = false;  // the system renames no open file (Windows)
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PowerLoss : public ::testing::TestWithParam<Case> {};

// What is wrong with the device state d, or "" when nothing is. finished:
// the run has told its user that the table is done.
std::string judge(const Disk& d, const Case& c, const std::string& table, bool finished) {
    for (const auto& [name, file] : d.names) {
        if (name != kTable && !temporary_name(name)) return "a file '" + name + "' that no run sweeps";
    }
    const auto it = d.names.find(kTable);
    if (it == d.names.end()) return c.existed || finished ? "no table" : "";
    const File& f = d.files.at(it->second);
    if (f.data == kOld && c.existed) return finished ? "the old table though the run was done" : "";
    if (f.data != table) return "a table of " + std::to_string(f.data.size()) + " bytes, neither the old nor the new";
    if (f.time.seconds != kNewTime.seconds || f.time.nanoseconds != kNewTime.nanoseconds)
        return "the new table without its times";
    if (c.existed && (f.mode != kOldMode || f.owner != kOldOwner || f.group != kOldGroup))
        return "the new table without the old one's owner and permissions";
    return "";
}

TEST_P(PowerLoss, LeavesTheOldTableOrTheCompleteNewOne) {
    const Case& c = GetParam();
    Disk start;
    if (c.existed) {
        start.names[kTable] = 1;
        start.files[1] = File{kOld, kOldTime, kOldMode, kOldOwner, kOldGroup};
    }
    // An earlier run's temporary file, which this run sweeps.
    start.names[".tab.csv.tabwerk-leftover"] = 2;
    start.files[2] = File{"Datum;Zeit;halb\r\n", kOldTime, 0600, kOldOwner, kOldGroup};

    const std::vector<std::string> blocks = new_blocks();
    std::string table;
    for (const std::string& b : blocks) table += b;

    ModelFiles files(start, c.unnamed, c.closed_first);
    {
        TableFile out(files);
        ASSERT_EQ(out.open(kTablePath), TableStart::ready);
        for (const std::string& b : blocks) ASSERT_TRUE(out.sink().write(b.data(), b.size()));
        ASSERT_EQ(out.finish(&kNewTime), TableEnd::done);
    }
    const std::vector<Op> ops = files.ops();

    std::mt19937_64 random(7);
    std::uint64_t states = 0;
    for (std::size_t k = 0; k <= ops.size(); ++k) {
        const Cut cut = cut_after(start, ops, k);
        for (const std::vector<int>& choice : choices(cut, random)) {
            Disk d = cut.sure;
            for (std::size_t i = 0; i < choice.size(); ++i) {
                if (choice[i] != 0) apply(d, *cut.maybe[i], choice[i] == 2);
            }
            ++states;
            const std::string wrong = judge(d, c, table, k == ops.size());
            if (wrong.empty()) continue;
            std::string calls;
            for (std::size_t i = 0; i < ops.size(); ++i)
                calls += std::string(i < k ? "  " : "  (after the cut) ") + describe(ops[i]) + "\n";
            std::string reached;
            for (std::size_t i = 0; i < choice.size(); ++i) {
                static const char* const how[] = {"not there", "there", "half there"};
                reached += "  " + describe(*cut.maybe[i]) + ": " + how[choice[i]] + "\n";
            }
            FAIL() << "a power cut after call " << k << " of " << ops.size() << " leaves " << wrong << "\ncalls:\n"
                   << calls << "unsynced changes:\n"
                   << reached;
        }
    }
    std::cout << "power cut, " << c.name << ": " << ops.size() + 1 << " cut points, " << states << " device states"
              << std::endl;
}

INSTANTIATE_TEST_SUITE_P(TableFile, PowerLoss,
                         ::testing::Values(Case{"UnnamedOverAnOldTable", true, true},
                                           Case{"UnnamedNoTableBefore", true, false},
                                           Case{"NamedOverAnOldTable", false, true},
                                           Case{"NamedNoTableBefore", false, false},
                                           Case{"ClosedBeforeTheRename", false, true, true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
