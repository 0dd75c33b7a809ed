#pragma once

#include "core/MString.h"

#include <cstdint>

// Word-level helpers for names shown to users and hosts. Splitting, joining
// and shortening are members of MString (core/MString.h).

// a + " - " + b; b alone when a is empty, a alone when b is empty.
MString JoinWithDash(const MString& a, const MString& b);

// How well the words of b cover those of a (both split at ' '). Words keep
// only 'a'-'z', 'A'-'Z' and '0'-'9'; a number that follows a word belongs to
// it ("Band 1"). Every word of a found in b (accents folded, case
// significant), or at least as many found as b has words, scores
// kWordMatchComplete; otherwise each run of consecutive words shared by a and
// b (case ignored) adds the square of its length, so longer runs weigh more.
constexpr int32_t kWordMatchComplete = 0x7FFFFFFF;
int32_t WordMatchScore(const MString& a, const MString& b);
