#include "run.h"

#include <new>
#include <utility>
#include <string>
#include <vector>

#include "batch_call.h"
#include "batch_run.h"
#include "conversion.h"
#include "help.h"
#include "platform.h"

namespace tabwerk {
namespace {

// Where a Messages is not at hand yet.
void say(const char* text) { Messages().say(text); }

int convert(int argc, char** argv) {
    switch (info_request(argc, argv)) {
    case InfoRequest::kHelp:
        say(help_text());
        return 0;
    case InfoRequest::kVersion:
        say(version_text());
        return 0;
    case InfoRequest::kNone:
        break;
    }
    BatchCall call;
    switch (read_batch_call(argc, argv, call)) {
        case BatchWords::ok: return run_batch(call);
        case BatchWords::usage: say(batch_usage_text()); return -1;
        case BatchWords::not_batch: break;
    }
    if (argc < 2) {
        say("Benutzung:\ntabwerk <rohdatei> [configdatei] [zieldatei]\n");
        return -1;
    }
    platform::use_local_zone();
    const char* const raw_path = argv[1];
    const std::string config_path = argc > 2 ? argv[2] : "config.txt";

    Messages messages;
    Configuration config;
    if (!read_configuration(config_path, config, messages)) return -1;
    messages.say("Beginne mit konvertieren...\n");
    const std::string output_path = argc > 3 ? argv[3] : "temp.csv";
    RowCounts counts;
    const int status = convert_file(config, std::move(config.state), raw_path, output_path, messages, &counts);
    // On a screen only: a pipe or a file gets the messages of before.
    if (status == 0 && messages.on_screen()) report_rows(counts, true, messages);
    return status;
}

}  // namespace

int run(int argc, char** argv) {
    try {
        return convert(argc, argv);
    } catch (const std::bad_alloc&) {
        // Unwound to here: the threads have ended, the files are closed, a
        // temporary table is removed and the table before stays.
        say("Nicht genug Arbeitsspeicher!\n");
        return -1;
    }
}

}  // namespace tabwerk
