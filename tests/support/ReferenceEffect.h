#pragma once
// The whole effect as a literal frame-by-frame computation, built from the
// reference modules and the mapping functions: parameter writes, programs
// and one frame through filter and the selected stage (before the gain).
#include <algorithm>
#include <cmath>

#include "Parameters.h"
#include "support/ReferenceChain.h"

struct ReferenceEffect {
    reference::Biquad filter;
    reference::Soft soft;
    reference::AtanFuzz atanFuzz;
    reference::ExpFuzz expFuzz;
    reference::Anarchik anarchik;
    float programs[16][6];
    int current = 0;
    float cutoff = 1.0f, qFactor = 0.7f;
    int filterType = 1, distortionType = 1;
    float drive = 1.5f, outputGain = 1.0f;
    float designRate = 44100.0f;
    float maximumHz = 3.0e38f;

    static constexpr float defaults[6] = {0.0f, 1.0f, 0.7f, 0.0f, 0.0f, 0.5f};

    ReferenceEffect() {
        for (auto& program : programs)
            std::copy(defaults, defaults + 6, program);
        selectProgram(0);
        filter.reset();
    }

    static int selector(float v, int current) {
        if (v < 0.0f || v > 1.0f)
            return current;
        return v < 0.25f ? 1 : v < 0.5f ? 2 : v < 0.75f ? 3 : 4;
    }

    void redesign() {
        filter.design(std::min(cutoffToHz(std::clamp(cutoff, 0.0f, 1.0f)), maximumHz), qFactor, designRate, filterType);
    }

    // A front end that designs at the host's rate, cutoff held at the same
    // fraction of it that 20000.08 Hz is of 44100 Hz.
    void setDesignRate(float rate) {
        designRate = rate;
        maximumHz = static_cast<float>(20000.08 * rate / 44100.0);
        redesign();
    }

    void set(int index, float v) {
        if (index < 0 || index > 5 || !std::isfinite(v))
            return;
        programs[current][index] = v;
        switch (index) {
        case 0:
            filterType = selector(v, filterType);
            redesign();
            break;
        case 1:
            cutoff = v;
            redesign();
            break;
        case 2:
            qFactor = static_cast<double>(v) <= 0.01 ? 0.01f : v;
            redesign();
            break;
        case 3:
            distortionType = selector(v, distortionType);
            break;
        case 4:
            soft.setThreshold(v);
            anarchik.setThreshold(v);
            drive = thresholdToDrive(v);
            break;
        case 5:
            outputGain = v * 2.0f;
            break;
        }
    }

    void selectProgram(int k) {
        current = k;
        const float* source = k == 0 ? defaults : programs[k];
        float values[6];
        std::copy(source, source + 6, values);
        for (int i = 0; i < 6; ++i)
            set(i, values[i]);
    }

    void frame(float xl, float xr, float& l, float& r) {
        const float yl = filter.processSample(0, xl);
        const float yr = filter.processSample(1, xr);
        switch (distortionType) {
        case 1:
            soft.processPair(yl, yr);
            l = soft.outLeft, r = soft.outRight;
            break;
        case 2:
            atanFuzz.processPair(yl, yr, drive);
            l = atanFuzz.outLeft, r = atanFuzz.outRight;
            break;
        case 3:
            expFuzz.processPair(yl, yr, drive);
            l = expFuzz.outLeft, r = expFuzz.outRight;
            break;
        default:
            anarchik.processPair(yl, yr);
            l = anarchik.outLeft, r = anarchik.outRight;
            break;
        }
    }

    // One frame as the host's buffers receive it: overwritten, or added to
    // with the sum rounded once.
    void frameInto(float xl, float xr, float& outL, float& outR, bool accumulate) {
        float l, r;
        frame(xl, xr, l, r);
        const double g = outputGain;
        if (accumulate) {
            outL = static_cast<float>(outL + l * g);
            outR = static_cast<float>(outR + r * g);
        } else {
            outL = l * outputGain;
            outR = r * outputGain;
        }
    }
};
