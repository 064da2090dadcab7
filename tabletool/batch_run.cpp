#include "batch_run.h"

#include <cstdio>
#include <optional>
#include <string>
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
};

// Where a table lands: its folder (by identity where it exists) and its
// name, which Windows compares without regard to case.
struct Place {
    platform::FileId folder;
    std::string folder_text;
    std::string name;
};

Place place_of(const std::string& table) {
    const std::size_t base = name_start(table);
    Place p;
    p.folder_text = base == 0 ? "." : table.substr(0, base);
    p.name = table.substr(base);
#ifdef _WIN32
    for (char& c : p.name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
#endif
    platform::FileStatus st;
    if (platform::status_of(p.folder_text.c_str(), st)) p.folder = st.id;
    return p;
}

bool same_place(const Place& a, const Place& b) {
    if (a.name != b.name) return false;
    if (a.folder.known && b.folder.known) return platform::same_file(a.folder, b.folder);
    return a.folder_text == b.folder_text;
}

int default_jobs() {
    const int n = platform::processors();
    return n > 256 ? 256 : n;
}

class Conversions final : public OrderedRuns {
public:
    // With a screen, progress tells how many of the files are done.
    Conversions(const Configuration& config, const std::vector<Item>& items, bool screen)
        : config_(config), items_(items), screen_(screen) {
        if (screen_) {
            progress_.emplace();
            show_done(0);
        }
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
    const std::vector<Item>& items_;
    const bool screen_;  // read by the conversions' threads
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
    std::vector<platform::FileId> raw_ids;
    for (std::string& raw : expand_wildcards(call.raw_files)) {
        Item item;
        platform::FileStatus st;
        if (platform::status_of(raw.c_str(), st)) {
            item.is_config = platform::same_file(st.id, config.id);
            raw_ids.push_back(st.id);
        }
        item.table = table_name_for(raw, call.output_dir);
        item.raw = std::move(raw);
        items.push_back(std::move(item));
    }
    // Nothing is written before every table has a place of its own that is
    // none of the inputs.
    std::vector<Place> places;
    for (const Item& item : items) {
        if (item.is_config) continue;
        Place p = place_of(item.table);
        for (const Place& q : places)
            if (same_place(p, q)) {
                screen.say("Mehrere Rohdateien erg\xE4" "ben dieselbe Zieldatei %s!\n", item.table.c_str());
                return -1;
            }
        places.push_back(std::move(p));
        platform::FileStatus st;
        if (!platform::status_of(item.table.c_str(), st)) continue;
        bool input = platform::same_file(st.id, config.id);
        for (const platform::FileId& id : raw_ids) input = input || platform::same_file(st.id, id);
        if (input) {
            screen.say("Zieldatei %s ist zugleich Eingabe- oder Configdatei!\n", item.table.c_str());
            return -1;
        }
    }
    screen.say("Beginne mit konvertieren...\n");

    const platform::SweepOnce sweep_once;
    Conversions conversions(config, items, console::output_is_console());
    const std::size_t failed = run_ordered(conversions, items.size(), call.jobs > 0 ? call.jobs : default_jobs());
    conversions.end_progress();
    char summary[96];
    std::snprintf(summary, sizeof summary, "%d %s geschrieben, %d Fehler.\n", conversions.written(),
                  conversions.written() == 1 ? "Tabelle" : "Tabellen", static_cast<int>(failed));
    screen.say(summary);
    return failed == 0 ? 0 : -1;
}

}  // namespace tabwerk
