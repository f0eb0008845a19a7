/*
 * Keeps one entry per named curve and later hands each curve its prepared records. Find must run
 * first, since preparing and taking work only on the entries it made. A name whose curve is not
 * found keeps an entry with a null pointer.
 */
#include "records/viewerfills.h"

#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "records/viewerregistry.h"

void ViewerFills::Find(const RecordViewerWindow& viewer, std::initializer_list<const char*> names) {
    // Also drops records prepared earlier but not yet taken.
    entries_.clear();
    entries_.reserve(names.size());
    for (const char* name : names) {
        Entry e;
        e.name = name;
        e.curve = FindNamedAs<DATAFLOAT>(e.name + "&" + viewer.ViewPrefix());
        entries_.push_back(std::move(e));
    }
}

ViewerFills::Entry* ViewerFills::EntryOf(const char* name) {
    for (Entry& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

DATAFLOAT* ViewerFills::Curve(const char* name) const {
    for (const Entry& e : entries_)
        if (e.name == name) return e.curve;
    return nullptr;
}

void ViewerFills::Take() {
    for (Entry& e : entries_) {
        // prepared is set only for an entry that has a curve, so the pointer needs no test here.
        if (!e.prepared) continue;
        e.curve->TakeRecords(std::move(e.records));
        e.prepared = false;
    }
}
