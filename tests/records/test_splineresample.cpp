// The four probe resamplers: knot tables, output grids, the tangent lines at
// both ends and the logarithmic shift, pinned with inputs whose expected
// outputs are known without redoing the spline.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "records/splineresample.h"

namespace {

struct Member {
    const char* name;
    void (*resample)(float*, float*);
    std::vector<double> knots;
    size_t outputs;
    double spacing;
};

const std::vector<Member>& Members() {
    static const std::vector<Member> members = {
        {"8To50", SplineResample8To50, {3, 7, 11, 15, 23, 31, 39, 47}, 50, 1},
        {"8To50Z", SplineResample8To50Z, {0, 5, 10, 15, 23, 31, 39, 47}, 50, 1},
        {"16To100",
         SplineResample16To100,
         {3, 7, 11, 15, 23, 39, 55, 71, 87, 103, 119, 135, 151, 167, 183, 199},
         100,
         2},
        {"15To100",
         SplineResample15To100,
         {3, 7, 11, 15, 23, 39, 55, 71, 87, 103, 119, 135, 151, 167, 199},
         100,
         2},
    };
    return members;
}

// Inputs whose logarithms ln(v − m + 2) are a straight line in the knots: the
// natural spline and both tangents are that line, so every output is known.
// Built on the member's own knots, the outputs also pin the knot table.
TEST(SplineResample, LogLinearInputIsReproducedAtEveryOutput) {
    for (const Member& member : Members()) {
        SCOPED_TRACE(member.name);
        const double base = -40;  // the first input, the smallest
        const double slope = 0.015;
        auto value = [&](double u) {
            return base - 2 + std::exp(std::log(2.0) + slope * (u - member.knots[0]));
        };
        std::array<float, 16> in{};
        for (size_t i = 0; i < member.knots.size(); ++i) in[i] = float(value(member.knots[i]));
        std::array<float, 100> out{};
        std::array<float, 16> copy = in;
        member.resample(copy.data(), out.data());
        for (size_t j = 0; j < member.outputs; ++j) {
            const double expected = value(double(j) * member.spacing);
            EXPECT_NEAR(out[j], expected, 1e-5 * std::abs(expected) + 1e-4) << j;
        }
        const double m = base;
        // The inputs now hold their logarithms.
        for (size_t i = 0; i < member.knots.size(); ++i)
            EXPECT_FLOAT_EQ(copy[i], float(std::log(double(in[i]) - m + 2))) << i;
    }
}

TEST(SplineResample, ConstantAndNegativeInputs) {
    for (const Member& member : Members()) {
        SCOPED_TRACE(member.name);
        for (float v : {1000.0f, -3.5f, 0.0f}) {
            std::array<float, 16> in;
            in.fill(v);
            std::array<float, 100> out{};
            member.resample(in.data(), out.data());
            for (size_t j = 0; j < member.outputs; ++j) EXPECT_NEAR(out[j], v, 1e-4f * 1000) << j;
            EXPECT_FLOAT_EQ(in[0], float(std::log(2.0)));
        }
        // Negative and mixed inputs: the shift keeps every logarithm defined,
        // and outputs at the knots give the inputs back.
        std::array<float, 16> in{};
        for (size_t i = 0; i < member.knots.size(); ++i)
            in[i] = float(-500.0 + 900.0 * std::sin(double(i) * 0.7));
        const std::array<float, 16> original = in;
        std::array<float, 100> out{};
        member.resample(in.data(), out.data());
        for (size_t j = 0; j < member.outputs; ++j) EXPECT_TRUE(std::isfinite(out[j])) << j;
        for (size_t i = 0; i < member.knots.size(); ++i) {
            const double u = member.knots[i];
            const double j = u / member.spacing;
            if (j != std::floor(j) || j >= double(member.outputs)) continue;
            EXPECT_NEAR(out[size_t(j)], original[i], 1e-3 * std::abs(original[i]) + 1e-3)
                << "knot " << u;
        }
    }
}

// The log value of output o for the minimum m of the inputs.
double LogOf(float o, float m) {
    return std::log(double(o) - m + 2);
}

TEST(SplineResample, EndPointsLieOnTheTangentsNotOnTheCubic) {
    // Knot outputs of 8To50: output 3 is v(0), output 47 is v(7).
    const std::array<float, 8> curved = {900, 620, 400, 260, 120, 60, 30, 15};
    std::array<float, 8> in = curved;
    std::array<float, 100> out{};
    SplineResample8To50(in.data(), out.data());
    const float m = 15;
    EXPECT_NEAR(out[3], 900, 0.01);
    EXPECT_NEAR(out[47], 15, 0.01);
    auto collinear = [&](size_t a, size_t b, size_t c, double ua, double ub, double uc) {
        const double ya = LogOf(out[a], m), yb = LogOf(out[b], m), yc = LogOf(out[c], m);
        return std::abs((yb - ya) / (ub - ua) - (yc - yb) / (uc - ub));
    };
    // 0, 1, 2 and the knot 3 on one line; 47, 48, 49 on another.
    EXPECT_LT(collinear(0, 1, 2, 0, 1, 2), 1e-5);
    EXPECT_LT(collinear(1, 2, 3, 1, 2, 3), 1e-5);
    EXPECT_LT(collinear(47, 48, 49, 47, 48, 49), 1e-5);
    // Inside the knots the cubic bends.
    EXPECT_GT(collinear(4, 5, 6, 4, 5, 6), 1e-4);

    // 8To50Z: knot 0 is the first output, and outputs 1 and 2 inside the first
    // segment are still taken from the tangent there, so the three are
    // collinear while the cubic of that segment is not.
    in = curved;
    SplineResample8To50Z(in.data(), out.data());
    EXPECT_NEAR(out[0], 900, 0.01);
    EXPECT_NEAR(out[5], 620, 0.01);
    EXPECT_LT(collinear(0, 1, 2, 0, 1, 2), 1e-5);
    EXPECT_GT(collinear(2, 3, 4, 2, 3, 4), 1e-4);

    // 16To100: outputs 0 and 1 (abscissas 0 and 2) on the tangent through knot
    // 3; output 99 (198) inside the last segment 183..199, not on a tangent.
    std::array<float, 16> big{};
    for (size_t i = 0; i < 16; ++i) big[i] = float(5000 / (1.0 + double(i) * double(i)));
    const float mb = big[15];
    const float first = big[0];
    SplineResample16To100(big.data(), out.data());
    const double y0 = LogOf(first, mb);
    const double slope02 = (LogOf(out[1], mb) - LogOf(out[0], mb)) / 2;
    EXPECT_NEAR(LogOf(out[1], mb) + slope02, y0, 1e-5);
    EXPECT_GT(out[99], mb);
    EXPECT_LT(out[99], 5000 / (1.0 + 14.0 * 14.0));
}

}  // namespace
