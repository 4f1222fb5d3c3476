// Builds against an installed Folium and writes a one-page PDF.
#include <folium/folium.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  folium::TFileStream file(argv[1], folium::TFileMode::fmCreate);
  folium::TPdfContext context(&file, 595, 842, 0, 0, "", "");
  context.AddPage();
  context.Generate(true);
  return 0;
}
