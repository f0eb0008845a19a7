#pragma once
// Run-time choice of a wide-vector variant. Hot loops are compiled twice (one
// copy with [[gnu::target("avx2")]]) and picked by this test; compiler-made
// ifuncs (function clones) are not used, because their resolvers run before the
// sanitizer runtimes start and crash those builds.

namespace grafon {

inline bool CpuHasAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

}  // namespace grafon
