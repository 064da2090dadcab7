#include "batch_run.h"

#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "console.h"
#include "conversion.h"
#include "ordered_runs.h"
#include "platform.h"
#include "progress.h"
#include "wildcards.h"

namespace tabwerk {
namespace {

struct Item {
    std::string raw;
    std::string table;
    bool is_config = false;
    // What the raw file and the table were when the call was checked.
    bool raw_seen = false;
    platform::FileStatus raw_status;
    bool table_seen = false;
    platform::FileStatus table_status;
};

// Where a table lands: its folder (by identity where it exists, else by
// its text) and its name, which Windows compares without regard to case.
// Folders are looked up once each: a call names hundreds of tables in one.
class Places {
public:
    // False when an earlier table has the same place.
    bool add(const std::string& table) {
        const std::size_t base = name_start(table);
        std::string folder = base == 0 ? "." : table.substr(0, base);
        auto known = folders_.find(folder);
        if (known == folders_.end()) {
            // Built by appending: GCC 12 warns falsely of an overlap in
            // "#" + std::string.
            std::string key;
            platform::FileStatus st;
            if (platform::status_of(folder.c_str(), st) && st.id.known) {
                key += '#';
                key += std::to_string(st.id.volume);
                key += ':';
                key += std::to_string(st.id.index);
            } else {
                key += '/';  // a folder that is not there: by its text
                key += folder;
            }
            known = folders_.emplace(std::move(folder), std::move(key)).first;
        }
        std::string name = table.substr(base);
#ifdef _WIN32
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
#endif
        // The folder's key holds no NUL, so the pair is told apart.
        std::string key = known->second;
        key += '\0';
        key += name;
        return taken_.insert(std::move(key)).second;
    }

private:
    std::unordered_map<std::string, std::string> folders_;
    std::unordered_set<std::string> taken_;
};

struct IdHash {
    std::size_t operator()(const platform::FileId& id) const {
        return std::hash<std::uint64_t>()(id.index * 0x9E3779B97F4A7C15ull ^ id.volume);
    }
};
struct IdEqual {
    bool operator()(const platform::FileId& a, const platform::FileId& b) const { return platform::same_file(a, b); }
};
using FileIds = std::unordered_set<platform::FileId, IdHash, IdEqual>;

int default_jobs() {
    const int n = platform::processors();
    return n > 256 ? 256 : n;
}

// Every table is checked before the first is touched: it has a place of
// its own that is none of the inputs. The names are looked up on the
// threads that then convert (a call names hundreds), the verdict is reached
// here in the order of the files.
class Conversions final : public OrderedRuns {
public:
    // screen: standard output is a console.
    Conversions(const Configuration& config, std::vector<Item>& items, bool screen, Messages& screen_messages)
        : config_(config), items_(items), screen_(screen), messages_(screen_messages) {}

    void look(std::size_t i) noexcept override {
        Item& item = items_[i];
        item.raw_seen = platform::status_of(item.raw.c_str(), item.raw_status);
        item.table_seen = platform::status_of(item.table.c_str(), item.table_status);
    }

    bool go() override {
        FileIds inputs;
        if (config_.id.known) inputs.insert(config_.id);
        for (Item& item : items_) {
            if (!item.raw_seen) continue;
            item.is_config = platform::same_file(item.raw_status.id, config_.id);
            if (item.raw_status.id.known) inputs.insert(item.raw_status.id);
        }
        Places places;
        for (const Item& item : items_) {
            if (item.is_config) continue;
            if (!places.add(item.table)) {
                messages_.say("Mehrere Rohdateien erg\xE4" "ben dieselbe Zieldatei %s!\n", item.table.c_str());
                return false;
            }
            if (item.table_seen && item.table_status.id.known && inputs.count(item.table_status.id) != 0) {
                messages_.say("Zieldatei %s ist zugleich Eingabe- oder Configdatei!\n", item.table.c_str());
                return false;
            }
        }
        messages_.say("Beginne mit konvertieren...\n");
        // With a screen, progress tells how many of the files are done.
        if (screen_) {
            progress_.emplace();
            show_done(0);
        }
        return true;
    }

    bool convert(std::size_t i, std::string& text) override {
        const Item& item = items_[i];
        Messages messages(text);
        if (item.is_config) {
            messages.say("%s ist die Configdatei und wird \xFC" "bergangen.\n", item.raw.c_str());
            return true;
        }
        RowCounts counts;
        const bool ok = convert_file(config_, config_.state, item.raw.c_str(), item.table, messages, &counts) == 0;
        if (ok && screen_) report_rows(counts, false, messages);
        return ok;
    }

    void show(std::size_t i, const std::string& text, bool ok) override {
        const Item& item = items_[i];
        if (progress_) progress_->erase();
        Messages screen;
        if (!item.is_config) {
            const std::string line = item.raw + " -> " + item.table + "\n";
            screen.say(line.c_str());
            if (ok) ++written_;
        }
        if (!text.empty()) screen.say(text.c_str());
        if (progress_) show_done(i + 1);
    }

    // The progress away before the summary.
    void end_progress() { progress_.reset(); }

    int written() const { return written_; }

private:
    void show_done(std::size_t done) {
        char text[64];
        std::snprintf(text, sizeof text, "%d von %d Dateien", static_cast<int>(done), static_cast<int>(items_.size()));
        progress_->show(text);
    }

    const Configuration& config_;
    std::vector<Item>& items_;    // each item looked at by one thread, then only read
    const bool screen_;           // read by the conversions' threads
    Messages& messages_;          // the calling thread's
    std::optional<ScreenLine> progress_;
    int written_ = 0;
};

}  // namespace

const char* batch_usage_text() {
    return "Benutzung:\ntabwerk <rohdatei> [configdatei] [zieldatei]\n"
           "tabwerk [-c configdatei] [-o zielordner] [-j anzahl] [--] rohdatei...\n";
}

int run_batch(const BatchCall& call) {
    platform::use_local_zone();
    Messages screen;
    Configuration config;
    if (!read_configuration(call.config, config, screen)) return -1;

    if (!call.output_dir.empty()) {
        platform::FileStatus st;
        if (!platform::status_of(call.output_dir.c_str(), st) || st.regular) {
            screen.say("Zielordner %s nicht gefunden!\n", call.output_dir.c_str());
            return -1;
        }
    }
    std::vector<Item> items;
    for (std::string& raw : expand_wildcards(call.raw_files)) {
        Item item;
        item.table = table_name_for(raw, call.output_dir);
        item.raw = std::move(raw);
        items.push_back(std::move(item));
    }

    const platform::SweepOnce sweep_once;
    Conversions conversions(config, items, console::output_is_console(), screen);
    const std::optional<std::size_t> failed =
        run_ordered(conversions, items.size(), call.jobs > 0 ? call.jobs : default_jobs());
    if (!failed) return -1;
    conversions.end_progress();
    char summary[96];
    std::snprintf(summary, sizeof summary, "%d %s geschrieben, %d Fehler.\n", conversions.written(),
                  conversions.written() == 1 ? "Tabelle" : "Tabellen", static_cast<int>(*failed));
    screen.say(summary);
    return *failed == 0 ? 0 : -1;
}

}  // namespace tabwerk
