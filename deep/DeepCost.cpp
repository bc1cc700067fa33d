#include "deep/DeepCost.h"

#include <algorithm>
#include <cmath>

namespace quarvel::deep {

double OrbitStepSeconds(mpfr_prec_t bits) {
    return 1.7e-7 + 9.3e-6 * std::pow(static_cast<double>(bits) / 8192.0, 1.46);
}

DeepCost EstimateDeepCost(const DeepScene& scene, const DeepOptions& options) {
    const DeepView view = ParseDeepScene(scene);
    DeepCost cost;
    cost.bits = view.bits;
    // The render's own rule for the orbit's length (DeepEngine::Render).
    cost.orbitSteps = std::max<std::int64_t>(
        1,
        std::min<std::int64_t>(static_cast<std::int64_t>(scene.limit) - 1, options.longestOrbit));
    cost.orbitSeconds = static_cast<double>(cost.orbitSteps) * OrbitStepSeconds(cost.bits);
    return cost;
}

std::string DurationText(double seconds) {
    struct Unit {
        const char* name;
        double seconds;
    };
    static constexpr Unit kUnits[] = {
        {"year", 365.25 * 86400}, {"day", 86400}, {"hour", 3600}, {"minute", 60}, {"second", 1}};
    for (const Unit& unit : kUnits) {
        if (seconds >= 1.5 * unit.seconds || unit.seconds == 1) {
            const long long count = std::max(1LL, std::llround(seconds / unit.seconds));
            return "about " + std::to_string(count) + " " + unit.name + (count == 1 ? "" : "s");
        }
    }
    return "about 1 second";
}

}  // namespace quarvel::deep
