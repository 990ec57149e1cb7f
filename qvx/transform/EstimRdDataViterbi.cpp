// The Viterbi smoothing of the Rd estimator: observations queued by the grid
// search of each voiced frame, decoded into one Rd track per segment.

#include <algorithm>
#include <cmath>
#include <iterator>

#include "grelm/QVXError.h"
#include "transform/EstimRdData.h"

namespace qvx_internal {

// Returns the new observation's values, K of them, for the caller to fill with the frame's score
// per grid candidate; its weight starts at 1 and scales the error in the confidence at decoding.
EstimRdData::FloatVector& EstimRdData::queueObservation(double hopSeconds)
{
    int const K = mGrid.mNumRd;
    // A node of an earlier segment is filled in place and keeps its storage.
    if (Observation* spare = mObservations.take_free()) {
        spare->first = 1.0f;
        if (spare->second.size() != K)
            spare->second.resize(K);
        mObservations.push_back(*spare);
    } else {
        mObservations.push_back(Observation(1.0f, FloatVector(K)));
    }
    // Hops are kept in milliseconds; the transition from a frame to the next uses the hop queued
    // with the earlier frame.
    mSteps.push_back(hopSeconds * 1000.0);
    return mObservations.back().second;
}

EstimRdData::RdSequence& EstimRdData::decodeRdSequence()
{
    if (mObservations.empty())
        throw qvx_2_99_94::InternalError("EstimRdData::decodeRdSequence", "time segment is empty", -1);
    int const T = static_cast<int>(mObservations.count);
    int const K = mObservations.front().second.size();
    if (mRdSequence.size() != T)
        mRdSequence.resize(T);

    // Back-pointer rows are matched to the T - 1 transitions, reusing free rows before allocating
    // new ones.
    while (static_cast<int>(mBackPointers.count) > T - 1)
        mBackPointers.pop_front();
    while (static_cast<int>(mBackPointers.count) < T - 1) {
        if (auto* spare = mBackPointers.take_free())
            mBackPointers.push_back(*spare);
        else
            mBackPointers.push_back(grelm::Container::GrelmVector<int>(K));
    }
    for (auto& pointers : mBackPointers)
        if (pointers.size() != K)
            pointers.resize(K);

    // The first frame has no predecessor, so its scores are its own observation.
    mPrevScore = mObservations.front().second;
    if (mScore.size() != K)
        mScore.resize(K);
    // Offset so that cost[i - j] is the cost of moving from candidate j to i, for i - j from -(K -
    // 1) to K - 1.
    float const* cost = mGrid.mTransCost.data() + (K - 1);
    auto obs = std::next(mObservations.begin());
    auto hop = mSteps.begin();
    for (auto& pointers : mBackPointers) {
        // The jump penalty scales with 1 / (std * hop)^2: with step 0.1, a move of 2 costs -0.04;
        // with std 0.01 per ms and a 5 ms hop, A is 400, giving -16.
        double const spread = mGrid.mRdTransStd * *hop;
        double const A = 1.0 / (spread * spread);
        FloatVector const& o = obs->second;
        for (int i = 0; i < K; ++i) {
            int best = i;
            double bestValue = mPrevScore[i];
            // Without time between the frames or any allowed spread a jump is impossible.
            if (std::isfinite(A)) {
                best = 0;
                bestValue = A * cost[i] + mPrevScore[0];
                for (int j = 1; j < K; ++j) {
                    double const v = A * cost[i - j] + mPrevScore[j];
                    if (v > bestValue) {
                        bestValue = v;
                        best = j;
                    }
                }
            }
            pointers[i] = best;
            mScore[i] = static_cast<float>(bestValue + o[i]);
        }
        // The swap reuses the old score buffer for the next frame.
        mPrevScore.swap(mScore);
        ++obs;
        ++hop;
    }

    // Traceback starts from the best final score and follows each frame's back pointer.
    int l = static_cast<int>(std::max_element(mPrevScore.begin(), mPrevScore.end()) - mPrevScore.begin());
    auto pointers = mBackPointers.items.rbegin();
    int t = T - 1;
    for (auto it = mObservations.items.rbegin(); it != mObservations.items.rend(); ++it, --t) {
        // A score of -0.25 gives error 0.5; with mRdErrStd 0.3 and weight 1 the confidence is
        // 0.85.
        float const error = std::sqrt(std::max(0.0f, -it->second[l]));
        mRdSequence[t] = {mGrid.mRdValues[l], 1.0f - error * mRdErrStd * it->first};
        if (t > 0)
            l = (*pointers++)[l];
    }
    // Emptying the queues lets the next voiced segment start fresh.
    while (!mObservations.empty())
        mObservations.pop_front();
    while (!mSteps.empty())
        mSteps.pop_front();
    return mRdSequence;
}

} // namespace qvx_internal
