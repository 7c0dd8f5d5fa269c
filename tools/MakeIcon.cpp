// Draws the application icon, a frame of film, and writes it as an .ico file:
// 16, 32 and 48 pixels square at 4 and 8 bits per pixel for old displays, and
// with an alpha channel (32 bits per pixel) every size that a scaled display
// asks for, from 16 (a small icon at 100 %) through 20, 24, 32, 40, 48, 64 and
// 96 (a large one at 200 %) to 128 and 256 (Explorer's big views); each image
// with a 1-bit transparency mask.
//
//   korvex-make-icon res/Korvex.ico

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

struct Rgb {
    std::uint8_t R, G, B;
};

// What a pixel of the drawing shows; Clear is transparent.
enum class Role { Clear, Film, Edge, Sky, Ground, Sun };

// The drawing on a 16 x 16 grid; larger icons repeat each cell (by 1.25 or
// 1.5 where the size is no multiple of 16).
Role RoleAt(int column, int row, int sizeUnits) {
    if (row == 0 || row == sizeUnits - 1) {
        return Role::Clear;
    }
    // Sprocket holes along both edges of the strip.
    if ((row == 2 || row == sizeUnits - 3) && column % 3 == 1) {
        return Role::Clear;
    }
    const bool inFrame = row >= 4 && row <= 11 && column >= 1 && column <= 14;
    if (!inFrame) {
        return Role::Film;
    }
    if (row == 4 || row == 11 || column == 1 || column == 14) {
        return Role::Edge;
    }
    if (row >= 5 && row <= 6 && column >= 10 && column <= 11) {
        return Role::Sun;
    }
    // A hill rising to the left.
    return row >= 8 + (column > 6 ? 1 : 0) ? Role::Ground : Role::Sky;
}

// Full colour: the sky lightens towards the horizon.
Rgb TrueColour(Role role, int y, int size) {
    switch (role) {
    case Role::Clear:
        return {0, 0, 0};
    case Role::Film:
        return {36, 36, 40};
    case Role::Edge:
        return {200, 200, 200};
    case Role::Sun:
        return {255, 214, 40};
    case Role::Ground:
        return {52, 150, 62};
    case Role::Sky: {
        const int shade = 160 * y / size;
        return {static_cast<std::uint8_t>(60 + shade / 2),
                static_cast<std::uint8_t>(120 + shade / 3), static_cast<std::uint8_t>(230)};
    }
    }
    return {0, 0, 0};
}

// The 16 colours of the standard VGA palette.
const std::array<Rgb, 16> kVgaPalette = {{
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {192, 192, 192},
    {128, 128, 128},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

// 16 colours: each role its nearest VGA colour, chosen by hand.
std::uint8_t VgaIndex(Role role) {
    switch (role) {
    case Role::Clear:
    case Role::Film:
        return 0; // black
    case Role::Edge:
        return 7; // light grey
    case Role::Sun:
        return 11; // yellow
    case Role::Ground:
        return 2; // green
    case Role::Sky:
        return 12; // blue
    }
    return 0;
}

// 256 colours: the VGA colours, a 6 x 6 x 6 colour cube and 24 greys.
std::vector<Rgb> Palette256() {
    std::vector<Rgb> palette(kVgaPalette.begin(), kVgaPalette.end());
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                palette.push_back({static_cast<std::uint8_t>(r * 51),
                                   static_cast<std::uint8_t>(g * 51),
                                   static_cast<std::uint8_t>(b * 51)});
            }
        }
    }
    for (int i = 0; i < 24; ++i) {
        const auto level = static_cast<std::uint8_t>(8 + i * 10);
        palette.push_back({level, level, level});
    }
    return palette;
}

std::uint8_t Nearest(const std::vector<Rgb>& palette, Rgb colour) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < static_cast<int>(palette.size()); ++i) {
        const long dr = palette[i].R - colour.R;
        const long dg = palette[i].G - colour.G;
        const long db = palette[i].B - colour.B;
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return static_cast<std::uint8_t>(best);
}

class Bytes {
  public:
    void U8(std::uint8_t value) { m_data.push_back(value); }
    void U16(std::uint16_t value) {
        U8(static_cast<std::uint8_t>(value));
        U8(static_cast<std::uint8_t>(value >> 8));
    }
    void U32(std::uint32_t value) {
        U16(static_cast<std::uint16_t>(value));
        U16(static_cast<std::uint16_t>(value >> 16));
    }
    void Append(const std::vector<std::uint8_t>& more) {
        m_data.insert(m_data.end(), more.begin(), more.end());
    }
    const std::vector<std::uint8_t>& Data() const { return m_data; }

  private:
    std::vector<std::uint8_t> m_data;
};

// Rows of a device-independent bitmap are padded to 4 bytes.
int RowBytes(int width, int bitsPerPixel) {
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// One image of the icon: header, palette, colour rows and mask rows, each
// bottom-up.
std::vector<std::uint8_t> IconImage(int size, int bitsPerPixel) {
    const std::vector<Rgb> palette = bitsPerPixel == 4
                                         ? std::vector<Rgb>(kVgaPalette.begin(), kVgaPalette.end())
                                     : bitsPerPixel == 8 ? Palette256()
                                                         : std::vector<Rgb>();
    const int colourRow = RowBytes(size, bitsPerPixel);
    const int maskRow = RowBytes(size, 1);

    Bytes image;
    // BITMAPINFOHEADER; the height counts the colour and the mask rows.
    image.U32(40);
    image.U32(static_cast<std::uint32_t>(size));
    image.U32(static_cast<std::uint32_t>(size * 2));
    image.U16(1);
    image.U16(static_cast<std::uint16_t>(bitsPerPixel));
    image.U32(0); // BI_RGB
    image.U32(static_cast<std::uint32_t>((colourRow + maskRow) * size));
    image.U32(0);
    image.U32(0);
    image.U32(static_cast<std::uint32_t>(palette.size()));
    image.U32(0);
    for (const Rgb& colour : palette) {
        image.U8(colour.B);
        image.U8(colour.G);
        image.U8(colour.R);
        image.U8(0);
    }

    std::vector<std::uint8_t> colours(static_cast<std::size_t>(colourRow * size));
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskRow * size));
    for (int y = 0; y < size; ++y) {
        const int row = size - 1 - y; // bottom-up
        for (int x = 0; x < size; ++x) {
            const Role role = RoleAt(x * 16 / size, y * 16 / size, 16);
            const Rgb colour = TrueColour(role, y, size);
            std::uint8_t* line = colours.data() + row * colourRow;
            if (bitsPerPixel == 32) {
                line[x * 4] = colour.B;
                line[x * 4 + 1] = colour.G;
                line[x * 4 + 2] = colour.R;
                line[x * 4 + 3] = role == Role::Clear ? 0 : 255;
            } else if (bitsPerPixel == 8) {
                line[x] = role == Role::Clear ? 0 : Nearest(palette, colour);
            } else {
                const std::uint8_t index = VgaIndex(role);
                line[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
            }
            if (role == Role::Clear) {
                mask[static_cast<std::size_t>(row * maskRow + x / 8)] |=
                    static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    image.Append(colours);
    image.Append(mask);
    return image.Data();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.ico\n", argv[0]);
        return 2;
    }
    struct Format {
        int Size;
        int BitsPerPixel;
    };
    const Format formats[] = {{48, 4},   {32, 4},   {16, 4},  {48, 8},  {32, 8},  {16, 8},
                              {256, 32}, {128, 32}, {96, 32}, {64, 32}, {48, 32}, {40, 32},
                              {32, 32},  {24, 32},  {20, 32}, {16, 32}};
    constexpr int kCount = sizeof formats / sizeof formats[0];

    std::vector<std::vector<std::uint8_t>> images;
    for (const Format& format : formats) {
        images.push_back(IconImage(format.Size, format.BitsPerPixel));
    }

    Bytes file;
    // ICONDIR: reserved, type 1 (icon), image count.
    file.U16(0);
    file.U16(1);
    file.U16(kCount);
    std::uint32_t offset = 6 + 16 * kCount;
    for (int i = 0; i < kCount; ++i) {
        // ICONDIRENTRY: width, height (0 for 256), colours (0 for 256 and
        // more), reserved, planes, bits per pixel, image size, image offset.
        file.U8(static_cast<std::uint8_t>(formats[i].Size % 256));
        file.U8(static_cast<std::uint8_t>(formats[i].Size % 256));
        file.U8(formats[i].BitsPerPixel == 4 ? 16 : 0);
        file.U8(0);
        file.U16(1);
        file.U16(static_cast<std::uint16_t>(formats[i].BitsPerPixel));
        file.U32(static_cast<std::uint32_t>(images[i].size()));
        file.U32(offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& image : images) {
        file.Append(image);
    }

    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.Data().data()),
              static_cast<std::streamsize>(file.Data().size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
