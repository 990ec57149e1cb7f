/*
 * Supplies a mixer's coefficients for its current time. With a file open they come from break
 * points, each line a time and up to five values, read ahead one line at a time and blended
 * linearly between the previous and next point. With no file they come from the input frame's
 * real-time parameters. A derived model's fct_read, fct_copy and fct_interpol drive the file path,
 * with readLine, copyNext and interpolate as their shared steps.
 */
#include "framework/MixerModel.h"

#include <cstring>

#include "framework/DataFrame.h"
#include "framework/Module_Mixer.h"
#include "grelm/LangMessages.h"
#include "grelm/ParamFiles.h"
#include "grelm/TextLines.h"

MixerModel::~MixerModel()
{
    if (mCoefFile)
        std::fclose(mCoefFile);
}

void MixerModel::openCoefficients(Module_Mixer* mixer, char const* file, int count)
{
    mCoefFileName = file;
    mCoefFile = openParamFile(file, false);
    // Preloaded with the mixer's coefficients so that fields the first line lacks keep them, since
    // sscanf leaves unmatched targets untouched.
    for (int i = 0; i < count; ++i)
        mNextValues[i] = mixer->coefficient(i);
    char const* line = next_line(mCoefFile);
    if (!line)
        MessageDie("\n*** ERROR: %s\n", LookupMessage("mixer:fileempty"));
    double values[6] = {mNextTime, mNextValues[0], mNextValues[1], mNextValues[2], mNextValues[3], mNextValues[4]};
    std::sscanf(line, "%lf %lf %lf %lf %lf %lf", &values[0], &values[1], &values[2], &values[3], &values[4],
                &values[5]);
    mNextTime = values[0];
    for (int i = 0; i < count; ++i) {
        mNextValues[i] = values[i + 1];
        mPrevValues[i] = mNextValues[i];
        mixer->coefficient(i) = static_cast<float>(mNextValues[i]);
    }
    // The previous and next points share their values, so the coefficients stay constant up to the
    // first line's time.
    mPrevTime = mNextTime - kLongAgo;
}

bool MixerModel::readLine(int count)
{
    char const* line = next_line(mCoefFile);
    if (!line)
        return false;
    next_number(&line, &mNextTime, NUM_DOUBLE, true);
    for (int i = 0; i < count; ++i)
        next_number(&line, &mNextValues[i], NUM_DOUBLE, true);
    return true;
}

void MixerModel::copyNext(int count)
{
    mPrevTime = mNextTime;
    for (int i = 0; i < count; ++i)
        mPrevValues[i] = mNextValues[i];
}

void MixerModel::interpolate(Module_Mixer* mixer, int count)
{
    // Linear blend: a previous value of 1.0 at time 2, a next value of 3.0 at time 4 and time 3
    // give r = 0.5 and a coefficient of 2.0.
    float const r = static_cast<float>((mixer->mCurrentTime - mPrevTime) / (mNextTime - mPrevTime));
    for (int i = 0; i < count; ++i)
        mixer->coefficient(i) = static_cast<float>(mPrevValues[i] + (mNextValues[i] - mPrevValues[i]) * r);
}

void MixerModel::get_mixer_coef(Module_Mixer* mixer)
{
    double const t = mixer->mCurrentTime;
    if (mCoefFile) {
        // A time before the previous point, or a NaN that fails the comparison, moves that point
        // to one unit before t, so the ratio does not go negative.
        if (!(t >= mPrevTime))
            mPrevTime = t - 1;
        // Every break point passed since the last call is used up before blending. At the end of
        // the file the coefficients last set are kept.
        while (t >= mNextTime && !mAtEnd) {
            fct_copy(mixer);
            if (fct_read(mixer) == -1) {
                mAtEnd = true;
                return;
            }
        }
        if (!mAtEnd)
            fct_interpol(mixer);
        return;
    }
    auto const& rt = mixer->mInput->mRtParams;
    for (int i = 0; i < 5 && i < static_cast<int>(mixer->mCoefSlots.size()); ++i) {
        int const s = mixer->mCoefSlots[static_cast<std::size_t>(i)];
        // A slot that is negative or past the end of the parameter list leaves that coefficient as
        // it was.
        if (s >= 0 && s < rt.size())
            mixer->coefficient(i) = static_cast<float>(rt[s]);
    }
}
