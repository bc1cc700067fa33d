/*
 * Searches a view for a Misiurewicz point or a minibrot and prints the result as text lines. The
 * view's texts are checked first, then go with an optional limit into a query for one of two
 * finders. Refusals and failed searches go to the error stream, so the output stream carries only
 * a found feature.
 */
#include "render/LocateCommand.h"

#include <ostream>

#include "deep/DeepScene.h"
#include "deep/FeatureFinder.h"

namespace quarvel {

namespace {

constexpr int kFound = 0;
constexpr int kNothingFound = 1;
constexpr int kBadArgument = 2;

}  // namespace

int RunLocate(const RenderRequest& request, const LocateRequest& locate, std::ostream& out,
              std::ostream& errors) {
    try {
        // The view's own checks first, so a bad text is named as a render names it.
        deep::CheckPlace(request.centreRe, request.centreIm, request.extent);
    } catch (const deep::DeepSceneError& error) {
        errors << "quarvel: --locate: " << error.what() << '\n';
        return kBadArgument;
    }
    deep::FeatureQuery query{request.centreRe, request.centreIm, request.extent};
    // A text that gives no limit is no error here: the query keeps the limit it was built with.
    if (const auto limit = deep::DeepLimitFromText(request.texts.iterations.text)) {
        query.limit = *limit;
    }
    const deep::FeatureSearch search =
        locate.misiurewicz ? deep::FindMisiurewicz(query) : deep::FindMinibrot(query);
    if (!search.feature) {
        errors << "quarvel: --locate: " << search.why << '\n';
        return kNothingFound;
    }
    const deep::Feature& feature = *search.feature;
    out << "centre " << feature.centreRe << ' ' << feature.centreIm << '\n'
        << "extent " << feature.extent << '\n'
        << "period " << feature.period << '\n';
    if (feature.kind == deep::FeatureKind::Misiurewicz) {
        out << "preperiod " << feature.preperiod << '\n';
    }
    // Flushed before the test, so that a write failing late still turns the status from 0 to 1.
    out.flush();
    return out ? kFound : kNothingFound;
}

}  // namespace quarvel
