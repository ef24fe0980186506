#pragma once
// The per-user file "dispPlace.cfg" that holds the number of decimal places with which the
// Analysis page shows analysis results. The Global page chooses it, the Analysis page
// reads it; both read it here, so the choice shown is the one in effect.
#include <QString>

namespace dispplace {

inline constexpr const char *kFileName = "dispPlace.cfg";
// The places used when the file is missing or holds no number from 0 to 4.
inline constexpr int kDefaultPlaces = 2;
inline constexpr int kMaxPlaces = 4;

// The file's path in the user's data folder (the folder is created when missing).
QString FilePath();
// The decimal places in effect: the file's number when it is 0 to 4, else kDefaultPlaces.
// Only the first few bytes of the file are looked at.
int Places();
// Writes value (0 to 4) through a temporary file; false with the reason on failure.
bool Write(int value, QString *error);

} // namespace dispplace
