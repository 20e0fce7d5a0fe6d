#pragma once

#include "feature/node/scrap_job.h"

#include <QCoreApplication>
#include <QString>

#include <span>

namespace qn {

// How a kind's result becomes the "data" of its result frame, and how its records are counted.
enum class ResultShape {
    postAndReplies, // an array of objects: the job's post (found by the id its address ends in) and its replies, cut to the limit
    recordList,     // an array of objects, sent as the text it is
    anyRecords,     // the text as it is: an array counts its elements, anything else is one record
    page,           // a page's cleaned HTML: one record
};

// What a kind of job is, all in one place: the parser, the scraper, the result and the activity
// read it from here.
struct JobKind {
    // The backend's name of the kind ("type" of a job message); none for the page kind, which
    // every type not in the table is.
    const char* type;
    // The job message's field that sets the record limit (which is 20 unless that field is 1 or
    // more), or none: the limit is 20.
    const char* limitField;
    // The scraping script's call that prepares the page before the one that scrapes it (run
    // first, the scraping call 3 seconds later), or none.
    const char* prepareCall;
    // The scraping script's call: "%1" becomes the limit and "%2" the scroll pause where it has
    // them. None: the kind takes the page's HTML instead of running the script.
    const char* scrapeCall;
    // The start of the error line when the page or the script fails.
    const char* failureLine;
    ResultShape shape;
    // Whether the kind reads X's pages, so that a result of it means X's session holds.
    bool readsX;
    // How the activity records the kind, and the label its page shows for it (context "Activity").
    const char* activityKind;
    const char* label;

    [[nodiscard]] bool runsScript() const { return scrapeCall != nullptr; }
    // The scraping call for `job`, its numbers filled in.
    [[nodiscard]] QString scrapeCallFor(const ScrapJob& job) const;
};

// Every kind, the page kind last.
[[nodiscard]] std::span<const JobKind> jobKinds();
// The kind of a job type: its entry, or the page kind for a type the table does not name.
[[nodiscard]] const JobKind& jobKindOf(const QString& type);
// The kind the activity stores as `activityKind`, if any.
[[nodiscard]] const JobKind* jobKindOfActivity(const QString& activityKind);

} // namespace qn
