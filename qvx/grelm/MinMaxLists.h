#pragma once

// The local maxima (peaks) and minima (valleys) of a spectrum, as bin lists
// with one more minimum than maxima: minimum j lies before maximum j and
// minimum j + 1 after it. A plateau counts once, at its middle. Bins 0 and
// n - 1 are never extrema of the scan.

#include "grelm/GrelmVectorDC.h"
#include "grelm/LangMessages.h"

template <class X>
void getMinMaxLists(X const& x, grelm::Container::GrelmVectorDC<int>& minima,
                    grelm::Container::GrelmVectorDC<int>& maxima)
{
    int const n = x.size();
    if (n <= 0) {
        minima.resize(0);
        maxima.resize(0);
    } else if (n <= 3) {
        // Too short for the scan, which needs bins 1 and n - 2 apart.
        int top = 0;
        for (int i = 1; i < n; ++i)
            if (x[i] > x[top])
                top = i;
        maxima.resize(1);
        maxima[0] = top;
        minima.resize(2);
        minima[0] = 0;
        minima[1] = n - 1;
    } else {
        minima.resize(n);
        maxima.resize(n);
        minima[0] = 1;
        int j = 0;
        int k = 2;
        if (x[1] > x[2]) {
            maxima[j++] = 1;
        } else if (x[1] == x[2]) {
            while (k < n - 2 && x[k] == x[k + 1])
                ++k;
            if (k == n - 2 || x[k] > x[k + 1])
                maxima[j++] = (1 + k) / 2;
        }
        while (k < n - 2) {
            auto const m = x[k - 1];
            auto const h = x[k];
            auto const t = x[k + 1];
            if (m < h && t < h) {
                maxima[j++] = k;
                ++k;
            } else if (m < h && t == h) {
                int q = k + 1;
                while (q < n - 2 && x[q] == h)
                    ++q;
                if (x[q] < h)
                    maxima[j++] = (k + q - 1) / 2;
                k = q;
            } else if (m > h && t > h) {
                minima[j] = k;
                ++k;
            } else if (m > h && t == h) {
                int q = k + 2;
                while (q < n - 2 && x[q] == h)
                    ++q;
                if (x[q] > h)
                    minima[j] = (k + q - 1) / 2;
                k = q;
            } else {
                ++k;
            }
        }
        if (x[n - 3] < x[n - 2])
            maxima[j++] = n - 2;
        minima[j] = n - 2;
        minima.resize(j + 1);
        maxima.resize(j);
    }
    if (maxima.size() == 0) {
        maxima.resize(1);
        maxima[0] = n / 2;
        minima.resize(2);
        minima[0] = 1;
        minima[1] = n - 1;
    }
    if (minima.size() != maxima.size() + 1)
        MessageDie(LookupMessage("analyse-fft:updateMinMax"), maxima.size() + 1, minima.size());
}
