#pragma once

// Base of the tagged result records that a run computing analysis data
// queues for the caller; the queue owns its records and deletes them
// through this base.

struct IODataTag {
    explicit IODataTag(int tag) : mTag(tag) {}
    IODataTag(IODataTag const&) = default;
    IODataTag& operator=(IODataTag const&) = default;
    virtual ~IODataTag() = default;

    int mTag;
};
