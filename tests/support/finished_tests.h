// A finished test with every field filled in, for the tests of where finished tests go.
#pragma once

#include "core/finished_test.h"
#include "core/sha256.h"

#include <string>

namespace quarvel::testing {

inline core::FinishedTest sampleTest(const std::string& id, const std::string& name)
{
    core::FinishedTest t;
    t.id = id;
    t.name = name;
    t.startedUtc = "2026-12-16T09:00:00.000Z";
    t.finishedUtc = "2026-12-16T09:10:00.500Z";
    t.minutes = 10;
    t.sampleDigit = 3;
    t.sampleSha256 = core::sha256Hex("sample");
    t.typedBytes = 1200;
    t.correctBytes = 1150;
    t.wrongBytes = 50;
    t.score = 950;
    t.charsTyped = 610;
    t.charsCorrect = 580;
    t.speed = 58.0;
    t.accuracy = 580.0 / 610.0;
    t.host = "pc-07";
    t.typedEvery10s = {20, 41, 63};
    t.refusedCommits = 2;
    return t;
}

} // namespace quarvel::testing
