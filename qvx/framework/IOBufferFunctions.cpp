/*
 * Free functions over QVXIOBuffer. Each one checks the buffer pointer, throws a QVXError naming
 * its own signature when the pointer is null, and otherwise forwards to the buffer's method.
 * createIOBuffer and deleteIOBuffer pair up for the buffer's lifetime. The typed getData and
 * storeData overloads share templates, so each of their families reports one common signature.
 */
#include "framework/IOBufferFunctions.h"

#include <string>

#include "grelm/QVXError.h"

namespace qvx_2_99_94 {

namespace {

QVXIOBuffer& checked(QVXIOBuffer* iob, char const* signature)
{
    // The signature starts the error text, so the message names the entry point that received the
    // null pointer.
    if (!iob)
        throw QVXError(std::string(signature) + "called with uninitialized iob pointer", EXC_GENERAL, -1);
    return *iob;
}

// These texts name the generic form of each overload family, whatever element type was used.
char const kGetData[] = "getData(QVXIOBuffer* iob,OTYPE *out, int numFrames)";
char const kStoreFrames[] = "storeData(QVXIOBuffer* iob,const REAL *out, int numSamples, VALUE_MOD&)";
char const kStoreChannel[] = "storeData(QVXIOBuffer* iob,const REAL *out, int numSamples, int channel, VALUE_MOD&)";

// Shared by the four element types of getData, which differ only in the output pointer's type.
template <class T>
int read(QVXIOBuffer* iob, T* out, int numFrames)
{
    return checked(iob, kGetData).getData(out, numFrames);
}

template <class T>
auto storeFrames(QVXIOBuffer* iob, T const* in, int numFrames)
{
    // Passes a QVXIOBuffer::identic value modifier built from 0. The result type is deduced from
    // storeData, and the public overloads return it as float or double.
    QVXIOBuffer::identic<T> f(0);
    return checked(iob, kStoreFrames).storeData(in, numFrames, f);
}

// Stores the samples of one channel only, unlike storeFrames, which takes whole frames.
template <class T>
auto storeChannel(QVXIOBuffer* iob, T const* in, int numSamples, int channel)
{
    QVXIOBuffer::identic<T> f(0);
    return checked(iob, kStoreChannel).storeData(in, numSamples, channel, f);
}

} // namespace

// The third argument is ignored. The returned buffer belongs to the caller until it is passed to
// deleteIOBuffer.
QVXIOBuffer* createIOBuffer(int bufferFrames, int numChannels, void*)
{
    auto* iob = new QVXIOBuffer();
    iob->initBuffers(bufferFrames, numChannels);
    return iob;
}

void deleteIOBuffer(QVXIOBuffer* iob)
{
    delete iob;
}

void resetIOBuffer(QVXIOBuffer* iob, int minFrames)
{
    QVXIOBuffer& b = checked(iob, "resetIOBuffer(QVXIOBuffer* iob)");
    // Resetting comes first, so the reservation of at least minFrames applies to the emptied
    // buffer.
    b.reset();
    b.reserveFrames(minFrames);
}

int getNumAvailableFrames(QVXIOBuffer* iob)
{
    return static_cast<int>(checked(iob, "getNumAvailableFrames(QVXIOBuffer* iob)").availableFrames());
}

int getBufferFrames(QVXIOBuffer* iob)
{
    return checked(iob, "getBufferFrames(QVXIOBuffer* iob)").bufferFrames();
}

int writePos(QVXIOBuffer* iob, int chan)
{
    return static_cast<int>(checked(iob, "writePos(QVXIOBuffer* iob, int chan)").writePosition(chan));
}

int readPos(QVXIOBuffer* iob)
{
    return static_cast<int>(checked(iob, "readPos(QVXIOBuffer* iob)").readPosition());
}

int getNumChannels(QVXIOBuffer* iob)
{
    return checked(iob, "getNumChannels(QVXIOBuffer* iob)").numChannels();
}

int getData(QVXIOBuffer* iob, float* out, int numFrames)
{
    return read(iob, out, numFrames);
}

int getData(QVXIOBuffer* iob, double* out, int numFrames)
{
    return read(iob, out, numFrames);
}

int getData(QVXIOBuffer* iob, int* out, int numFrames)
{
    return read(iob, out, numFrames);
}

int getData(QVXIOBuffer* iob, short* out, int numFrames)
{
    return read(iob, out, numFrames);
}

// Forwards to the buffer's skipData and returns whatever count it reports.
int skipData(QVXIOBuffer* iob, int numFrames)
{
    return checked(iob, "skipData(QVXIOBuffer* iob, int numFrames)").skipData(numFrames);
}

float storeData(QVXIOBuffer* iob, float const* in, int numFrames)
{
    return storeFrames(iob, in, numFrames);
}

double storeData(QVXIOBuffer* iob, double const* in, int numFrames)
{
    return storeFrames(iob, in, numFrames);
}

float storeData(QVXIOBuffer* iob, float const* in, int numSamples, int channel)
{
    return storeChannel(iob, in, numSamples, channel);
}

double storeData(QVXIOBuffer* iob, double const* in, int numSamples, int channel)
{
    return storeChannel(iob, in, numSamples, channel);
}

} // namespace qvx_2_99_94
