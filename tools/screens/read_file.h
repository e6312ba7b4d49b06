// The whole of a file, for the screens tool and its tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline bool readFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  text = bytes.str();
  return true;
}
