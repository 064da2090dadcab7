// Conversions on up to N threads at once, their messages in the order of
// the files: each conversion's text is shown as soon as it and all before it
// are done, by the thread that finished the last of them, while the others
// go on with the next files.
// Nothing but the texts waits for its turn: a conversion's buffers are its
// thread's, and at most N conversions run.
//
// Before the first conversion every file is looked at, spread over the
// threads and the calling thread; the calling thread then decides whether
// any is converted.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tabwerk {

class OrderedRuns {
public:
    // Looks at file i without changing anything (its status, that of its
    // table). Runs on any of the threads, several at once, each i once.
    virtual void look(std::size_t i) noexcept = 0;
    // On the calling thread, once every file has been looked at: whether
    // the files are converted.
    virtual bool go() = 0;
    // Converts file i, appending what it says to text; true when the table
    // was written. Runs on any of the threads, several at once.
    virtual bool convert(std::size_t i, std::string& text) = 0;
    // Shows file i's text, in the order of i: on one thread at a time, any
    // of them. What it throws ends the run: no file after it is begun, and
    // run_ordered throws it once the threads are done.
    virtual void show(std::size_t i, const std::string& text, bool ok) = 0;

protected:
    ~OrderedRuns() = default;
};

// Runs files 0 .. count-1 on up to jobs threads (at least one: where the
// system gives no thread the calling thread converts them itself). Returns
// how many failed, or nothing when go() said no; what go() throws comes out
// here once the threads are done. A conversion that throws has failed, its
// text kept as far as it got and "Nicht genug Arbeitsspeicher!" added for
// want of memory.
std::optional<std::size_t> run_ordered(OrderedRuns& runs, std::size_t count, int jobs);

}  // namespace tabwerk
