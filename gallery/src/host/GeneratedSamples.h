#pragma once

// The gallery's sample library, written on the first start into the sample root (the
// gallery's own data folder): "Factory" banks of short drum hits, tones and a stereo texture,
// as WAV and FLAC files written with libsndfile, and the "User" bank "My Samples" with one
// sample. A factory file that is missing is written again; the user area is written only when
// it does not exist, so that what a user removed there stays removed.
//
// Thread: any; it touches only the files.

#include <string>
#include <vector>

namespace Tarvel::Gallery
{

struct GeneratedSample
{
    // Relative to the sample root, with "/".
    std::string path;
    int channels = 1;
    int sampleRate = 44100;
    double seconds = 0.5;
};

// The library's files, factory first.
const std::vector<GeneratedSample>& GeneratedSampleList();

// The sample root: <data home>/Tarvel/Gallery/Samples; empty when the data home is unknown.
std::string GallerySampleRoot();

// Writes what is missing of the library under root. False (with the reason in error) when a
// folder or file cannot be written or libsndfile cannot be loaded; the files written so far stay.
bool WriteGeneratedSamples(const std::string& root, std::string& error);

} // namespace Tarvel::Gallery
