/*
 * Checks fft_double against a directly summed DFT and against inputs whose spectrum is known
 * beforehand. The direct sum fixes sign and scale: a negative exponent and no division by the
 * count. The other cases cover the bounds of the output and refused arguments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "fftcalc.h"

namespace {

// The plain DFT the transform must match.
std::vector<std::complex<double>> ReferenceDft(const std::vector<double>& re, const std::vector<double>& im) {
    size_t n = re.size();
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k)
        for (size_t t = 0; t < n; ++t)
            out[k] += std::complex<double>(re[t], im[t]) * std::polar(1.0, -2.0 * M_PI * double(k * t) / double(n));
    return out;
}

TEST(FftCalcTest, MatchesTheUnnormalisedForwardDft) {
    // 256 and 8 are powers of two and 100 is not, so the transform is also held to a size with
    // other factors.
    for (int count : {256, 8, 100}) {
        SCOPED_TRACE(count);
        std::vector<double> re(count), im(count);
        for (int i = 0; i < count; ++i) {
            re[i] = std::sin(0.3 * i) + 0.25 * (i % 7);
            im[i] = (i % 3) * 0.1;
        }
        std::vector<double> outRe(count), outIm(count);
        EXPECT_EQ(fft_double(count, 0, re.data(), im.data(), outRe.data(), outIm.data()), 1);
        auto expected = ReferenceDft(re, im);
        for (int k = 0; k < count; ++k) {
            EXPECT_NEAR(outRe[k], expected[k].real(), 1e-9) << k;
            EXPECT_NEAR(outIm[k], expected[k].imag(), 1e-9) << k;
        }
    }
}

TEST(FftCalcTest, ConstantGoesToBinZeroAndNothingPastCountIsWritten) {
    const int count = 256;
    std::vector<double> re(count, 1.0), im(count, 0.0);
    // Ten spare entries hold -7, a value that stays only if the transform stops at count.
    std::vector<double> outRe(count + 10, -7.0), outIm(count + 10, -7.0);
    fft_double(count, 0, re.data(), im.data(), outRe.data(), outIm.data());
    EXPECT_NEAR(outRe[0], 256.0, 1e-9);
    for (int k = 1; k < count; ++k) EXPECT_NEAR(std::abs(outRe[k]) + std::abs(outIm[k]), 0.0, 1e-9);
    for (int k = count; k < count + 10; ++k) {
        EXPECT_EQ(outRe[k], -7.0);
        EXPECT_EQ(outIm[k], -7.0);
    }
}

TEST(FftCalcTest, SineLandsInItsBin) {
    const int count = 256;
    std::vector<double> re(count), im(count, 0.0), outRe(count), outIm(count);
    // A cosine splits evenly between bin 10 and its mirror 256 - 10 = 246, each getting 256 / 2 =
    // 128 in the real part.
    for (int i = 0; i < count; ++i) re[i] = std::cos(2 * M_PI * 10 * i / count);
    fft_double(count, 0, re.data(), im.data(), outRe.data(), outIm.data());
    EXPECT_NEAR(outRe[10], 128.0, 1e-9);
    EXPECT_NEAR(outRe[246], 128.0, 1e-9);
    EXPECT_NEAR(outRe[11], 0.0, 1e-9);
}

TEST(FftCalcTest, RejectsEmptyRequests) {
    double value = 0;
    EXPECT_EQ(fft_double(0, 0, &value, &value, &value, &value), 0);
    // The null check must return before the copy loop, which would read four points from the
    // single value.
    EXPECT_EQ(fft_double(4, 0, nullptr, &value, &value, &value), 0);
}

}  // namespace
