// Build tool: writes the pixels of PNG files as a C++ source, so that the program shows
// its window icon without decoding anything at start.
//
//   iconpixels OUT.cpp SIZE:PNG...
//
// Each PNG must be SIZE x SIZE. OUT.cpp defines what app/WindowIconPixels.h declares: the
// sizes in the order given and their premultiplied ARGB pixels, row by row, one size
// after the other.
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: iconpixels OUT.cpp SIZE:PNG...\n", stderr);
    return 2;
  }
  std::vector<int> sizes;
  std::vector<QImage> images;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t colon = arg.find(':');
    const int size = colon == std::string::npos ? 0 : std::atoi(arg.substr(0, colon).c_str());
    const QString path = QString::fromLocal8Bit(arg.substr(colon + 1));
    const QImage image(path, "PNG");
    if (size <= 0 || image.width() != size || image.height() != size) {
      std::fprintf(stderr, "iconpixels: %s is not a %d x %d PNG\n", argv[i], size, size);
      return 1;
    }
    sizes.push_back(size);
    images.push_back(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  }

  std::string out =
      "// Written by tools/iconpixels from the program icon's PNGs.\n"
      "#include \"app/WindowIconPixels.h\"\n\n"
      "namespace zv::window_icon {\n\n"
      "const int kSizes[] = {";
  for (std::size_t i = 0; i < sizes.size(); ++i)
    out += (i > 0 ? ", " : "") + std::to_string(sizes[i]);
  out += "};\nconst std::size_t kSizeCount = " + std::to_string(sizes.size()) +
         ";\nconst std::uint32_t kPixels[] = {\n";
  char word[16];
  for (const QImage& image : images) {
    for (int y = 0; y < image.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      out += "   ";
      for (int x = 0; x < image.width(); ++x) {
        std::snprintf(word, sizeof word, " 0x%08X,", static_cast<unsigned>(row[x]));
        out += word;
      }
      out += '\n';
    }
  }
  out += "};\n\n}  // namespace zv::window_icon\n";

  FILE* f = std::fopen(argv[1], "wb");
  bool written = f != nullptr && std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (f != nullptr && std::fclose(f) != 0) written = false;
  if (!written) {
    std::fprintf(stderr, "iconpixels: cannot write %s\n", argv[1]);
    std::remove(argv[1]);  // the build must not take half a file for the next one
    return 1;
  }
  return 0;
}
