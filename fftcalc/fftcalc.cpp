// The program's FFT: an unnormalised forward DFT over FFTW 3. Plans are made once per size and kept
// for the life of the process; the program calls from one thread only.
#include "fftcalc.h"

#include <fftw3.h>

#include <map>
#include <memory>

namespace {

struct Plan {
    explicit Plan(int count)
        : in(fftw_alloc_complex(static_cast<size_t>(count))),
          out(fftw_alloc_complex(static_cast<size_t>(count))),
          plan(fftw_plan_dft_1d(count, in, out, FFTW_FORWARD, FFTW_ESTIMATE)) {}
    ~Plan() {
        fftw_destroy_plan(plan);
        fftw_free(in);
        fftw_free(out);
    }
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;

    fftw_complex* in;
    fftw_complex* out;
    fftw_plan plan;
};

Plan& PlanFor(int count) {
    static std::map<int, std::unique_ptr<Plan>> plans;
    std::unique_ptr<Plan>& plan = plans[count];
    if (!plan) plan = std::make_unique<Plan>(count);
    return *plan;
}

}  // namespace

// The flag selects nothing: the program always asks for the forward transform.
extern "C" VIREO_API int32_t fft_double(int32_t count, int32_t /*flag*/, const double* inRe, const double* inIm,
                                        double* outRe, double* outIm) {
    if (count <= 0 || !inRe || !inIm || !outRe || !outIm) return 0;
    Plan& plan = PlanFor(count);
    for (int32_t k = 0; k < count; ++k) {
        plan.in[k][0] = inRe[k];
        plan.in[k][1] = inIm[k];
    }
    fftw_execute(plan.plan);
    for (int32_t k = 0; k < count; ++k) {
        outRe[k] = plan.out[k][0];
        outIm[k] = plan.out[k][1];
    }
    return 1;
}
