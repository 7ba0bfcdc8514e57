#pragma once
// The generated tables behind fonts.cpp (see generate_font_faces.py).

namespace mv::font_faces {

struct FaceScore {
    int charset;  // -1: any set without rows of its own
    const char* face;
    int score;
};

struct Counterpart {
    const char* windowsFace;
    const char* installedFace;
};

extern const FaceScore kScores[];
extern const int kScoreCount;
extern const Counterpart kCounterparts[];
extern const int kCounterpartCount;

}  // namespace mv::font_faces
