// How a program that lets a person choose among several readers hands the
// choice to both libraries without a change to their exports: it names the
// chosen reader's device path (ReaderInfo::path) in this environment
// variable before its first library call, and the libraries' searches open
// that reader or none. Unset or empty: the first reader, as always.
#pragma once

namespace reader {

inline constexpr char kChosenReaderVariable[] = "READER_DEVICE_PATH";

}  // namespace reader
