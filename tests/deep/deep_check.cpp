// Renders one deep view with the engine and with the oracle and prints how
// they differ, with the engine's figures: for looking into a view by hand.
//   deep_check RE IM EXTENT WIDTH HEIGHT LIMIT [THREADS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Compare.h"
#include "Oracle.h"
#include "deep/DeepEngine.h"

using namespace quarvel::deep;

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: deep_check RE IM EXTENT WIDTH HEIGHT LIMIT [THREADS]\n");
        return 2;
    }
    DeepScene scene{argv[1],           argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]),
                    std::atoi(argv[6])};
    const int threads = argc > 7 ? std::atoi(argv[7]) : 6;
    std::vector<std::int32_t> engine(static_cast<std::size_t>(scene.width) * scene.height);
    std::vector<std::int32_t> oracle(engine.size());
    DeepEngine deep;
    DeepOptions options;
    options.threads = threads;
    options.useBla = std::getenv("NO_BLA") == nullptr;
    options.lanes = std::getenv("NO_LANES") == nullptr;
    auto t0 = std::chrono::steady_clock::now();
    deep.Render(scene, engine, nullptr, options);
    auto t1 = std::chrono::steady_clock::now();
    const DeepStats& s = deep.Stats();
    std::printf(
        "engine %.3f s (orbit %.3f, tables %.3f, pixels %.3f) bits %ld orbit %lld "
        "levels %d tables %.1f MB extended %d recomputed %lld (%lld past double-double, "
        "%lld directly, %.3f s)\n",
        std::chrono::duration<double>(t1 - t0).count(), s.orbitSeconds, s.tableSeconds,
        s.pixelSeconds, static_cast<long>(s.bits), static_cast<long long>(s.orbitLength),
        s.tableLevels, s.tableBytes / 1e6, s.extended ? 1 : 0, static_cast<long long>(s.recomputed),
        static_cast<long long>(s.recomputedSecond), static_cast<long long>(s.recomputedDirectly),
        s.recomputeSeconds);
    if (const char* dump = std::getenv("DUMP")) {
        // A grey picture of the counts: black never escaped, brighter slower.
        std::FILE* f = std::fopen(dump, "wb");
        if (f != nullptr) {
            std::fprintf(f, "P5 %d %d 255\n", scene.width, scene.height);
            for (std::int32_t c : engine) {
                const int v = c < 0 ? 0 : 40 + (c * 37) % 215;
                std::fputc(v, f);
            }
            std::fclose(f);
        }
    }
    if (std::getenv("NO_ORACLE") != nullptr) {
        return 0;
    }
    const char* bitsText = std::getenv("ORACLE_BITS");
    quarvel::deep::testing::OracleCounts(scene, oracle, threads,
                                         bitsText != nullptr ? std::atol(bitsText) : 0);
    auto t2 = std::chrono::steady_clock::now();
    std::printf("oracle %.3f s\n", std::chrono::duration<double>(t2 - t1).count());
    const auto diff =
        quarvel::deep::testing::CompareCounts(engine, oracle, scene.width, scene.height);
    std::printf("%s\n", diff.Text().c_str());
    int shown = 0;
    for (std::size_t k = 0; k < engine.size() && shown < 10; ++k) {
        if (engine[k] != oracle[k]) {
            std::printf("  (%zu, %zu) engine %d oracle %d\n", k % scene.width, k / scene.width,
                        engine[k], oracle[k]);
            ++shown;
        }
    }
    return 0;
}
