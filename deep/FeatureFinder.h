#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace quarvel::deep {

// Finding the places a deep zoom aims at: the nucleus of a minibrot (a c
// whose orbit returns to 0 after `period` steps) and a Misiurewicz point
// (a c whose orbit falls onto a repelling cycle of `period` steps after
// `preperiod` steps), near a point, found in multiple precision.

enum class FeatureKind { Minibrot, Misiurewicz };

// Where to look: the disc of radius reach * extent about the centre, in a
// view of width `extent` (the whole view about its centre for the command
// line, a small disc about the point under the mouse for the window).
// Periods and preperiod plus period are searched up to `limit`. The texts
// are decimal numbers (IsDecimalText). `stop`, when given, ends the search
// early (nothing found).
struct FeatureQuery {
    std::string centreRe;
    std::string centreIm;
    std::string extent;
    std::int64_t limit = 10000;
    const std::atomic<bool>* stop = nullptr;
    double reach = 0.5;
};

// What was found: the feature's point and a view that frames it (the
// minibrot's whole width, four times its size estimate; for a Misiurewicz
// point the query's view zoomed tenfold about it), with as many digits as
// that view needs.
struct Feature {
    FeatureKind kind = FeatureKind::Minibrot;
    std::string centreRe;
    std::string centreIm;
    std::string extent;
    std::int64_t period = 0;
    std::int64_t preperiod = 0;  // 0 for a minibrot
};

// A feature, or why none was found (a sentence for the user).
struct FeatureSearch {
    std::optional<Feature> feature;
    std::string why;
};

// The nucleus of the minibrot of lowest period in the disc that the view
// does not frame already (its framing within a factor of sqrt 2 of the
// extent): the period from the disc's image
// under the iteration (ball arithmetic: the first n whose image disc of
// z_n holds 0), then Newton's method on z_n(c) = 0 from the centre; a
// root outside the disc, a root of a lower period, or one the view frames
// already passes on to the next such n.
FeatureSearch FindMinibrot(const FeatureQuery& query);

// The Misiurewicz point nearest the centre among those of the disc with
// period up to 64: for each period p, the first preperiod q whose image
// discs of z_{q+p} - z_q may hold 0, then Newton's method on
// z_{q+p}(c) = z_q(c); the root must lie in the disc and have exactly
// that preperiod and period.
FeatureSearch FindMisiurewicz(const FeatureQuery& query);

}  // namespace quarvel::deep
