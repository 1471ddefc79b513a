// kelvorandum-images: draws the demo's 17 overlay images as 1280 x 720 RGBA PNGs with cairo and pango, in the
// production's own typeface: Computer Modern Sans Bold and Typewriter, as Debian's fonts-mathjax installs them.
// The two font files are found once through fontconfig and then loaded into a private font set, so nothing
// else on the machine can stand in for a glyph and the same package gives the same bytes. Bad arguments exit 2, a
// missing font or a failed write 1, before anything is written or with nothing half-written: each PNG goes
// to a temporary name and is renamed (AtomicFile).

#include "AtomicFile.h"
#include "CommandLine.h"
#include "DemoTracks.h"
#include "Zemb/Exception.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace
{
    const int kWidth = 1280;
    const int kHeight = 720;
    const double kPi = 3.14159265358979323846;

    const char* const kTool = "kelvorandum-images";
    const char* const kUsage = "Usage: kelvorandum-images --out DIR\n"
                               "\n"
                               "Writes the demo's 17 overlay images (1280 x 720 RGBA PNG) into DIR,\n"
                               "which must exist. Same input, same bytes. Needs Debian's fonts-mathjax.\n"
                               "\n"
                               "  --out DIR   output directory (the demo reads them from Data/)\n"
                               "  --help      show this text\n"
                               "  --version   show the version\n";

    struct Colour
    {
        double r, g, b;
    };

    const Colour kWhite = {1.0, 1.0, 1.0};
    const Colour kBlack = {0.0, 0.0, 0.0};
    // One accent for labels and rules: a pale cyan that stays calm next to white.
    const Colour kAccent = {0.45, 0.90, 1.0};
    const Colour kStampRed = {0.96, 0.16, 0.20};

    double Smoothstep(double edge0, double edge1, double x)
    {
        const double t = std::max(0.0, std::min(1.0, (x - edge0) / (edge1 - edge0)));
        return t * t * (3 - 2 * t);
    }

    Colour Mix(Colour a, Colour b, double t)
    {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
    }

    // A path laid into a cairo context; the caller fills or strokes it.
    using Path = std::function<void(cairo_t*)>;

    void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry)
    {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, 2.0 * kPi);
        cairo_close_path(cr);
        cairo_restore(cr);
    }

    void RoundedRectangle(cairo_t* cr, double x0, double y0, double x1, double y1, double radius)
    {
        cairo_new_sub_path(cr);
        cairo_arc(cr, x1 - radius, y0 + radius, radius, -kPi / 2, 0.0);
        cairo_arc(cr, x1 - radius, y1 - radius, radius, 0.0, kPi / 2);
        cairo_arc(cr, x0 + radius, y1 - radius, radius, kPi / 2, kPi);
        cairo_arc(cr, x0 + radius, y0 + radius, radius, kPi, 3 * kPi / 2);
        cairo_close_path(cr);
    }

    // Coverage in [0, 1] for every pixel of the frame: a cairo A8 surface.
    class Layer
    {
    public:
        Layer() : surface(cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth, kHeight)) {}
        Layer(const Layer& other) : Layer() { CopyFrom(other); }
        Layer& operator=(const Layer& other)
        {
            if (this != &other)
                CopyFrom(other);
            return *this;
        }
        ~Layer() { cairo_surface_destroy(surface); }

        cairo_surface_t* Surface() const { return surface; }

        // Each call lays its path over what the layer holds, filled by the non-zero rule.
        Layer& Fill(const Path& path)
        {
            Draw(CAIRO_OPERATOR_OVER, [&](cairo_t* cr) {
                path(cr);
                cairo_fill(cr);
            });
            return *this;
        }

        // A line of the given width along the path, with round ends.
        Layer& Stroke(const Path& path, double width)
        {
            Draw(CAIRO_OPERATOR_OVER, [&](cairo_t* cr) {
                path(cr);
                cairo_set_line_width(cr, width);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                cairo_stroke(cr);
            });
            return *this;
        }

        Layer& Join(const Layer& other) { return Combine(CAIRO_OPERATOR_OVER, other); }
        Layer& Cut(const Layer& other) { return Combine(CAIRO_OPERATOR_DEST_OUT, other); }
        Layer& Keep(const Layer& other) { return Combine(CAIRO_OPERATOR_DEST_IN, other); }

        float At(int x, int y) const { return Data()[Offset(x, y)] / 255.0f; }

        // Rewrites every pixel's coverage from (x, y, coverage).
        void Map(const std::function<float(int, int, float)>& change)
        {
            cairo_surface_flush(surface);
            unsigned char* data = cairo_image_surface_get_data(surface);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                {
                    unsigned char& value = data[Offset(x, y)];
                    const float changed = change(x, y, value / 255.0f);
                    value = static_cast<unsigned char>(std::lround(std::max(0.0f, std::min(1.0f, changed)) * 255.0f));
                }
            cairo_surface_mark_dirty(surface);
        }

        // The left half becomes the mirror image of the right half.
        void MirrorRightHalf()
        {
            Map([this](int x, int y, float value) { return x < kWidth / 2 ? At(kWidth - 1 - x, y) : value; });
        }

        // Separable Gaussian of the coverage, shifted by (dx, dy) pixels; nothing lies outside the frame.
        std::vector<float> Blurred(double sigma, int dx = 0, int dy = 0) const
        {
            const int radius = static_cast<int>(std::ceil(sigma * 3.0));
            std::vector<float> kernel(2 * radius + 1);
            double sum = 0.0;
            for (int i = -radius; i <= radius; ++i)
                sum += std::exp(-0.5 * i * i / (sigma * sigma));
            for (int i = -radius; i <= radius; ++i)
                kernel[i + radius] = static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)) / sum);

            std::vector<float> across(static_cast<size_t>(kWidth) * kHeight), result(across.size());
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                {
                    float total = 0.0f;
                    for (int i = -radius; i <= radius; ++i)
                    {
                        const int sx = x - dx + i;
                        if (sx >= 0 && sx < kWidth)
                            total += kernel[i + radius] * At(sx, y);
                    }
                    across[static_cast<size_t>(y) * kWidth + x] = total;
                }
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                {
                    float total = 0.0f;
                    for (int i = -radius; i <= radius; ++i)
                    {
                        const int sy = y - dy + i;
                        if (sy >= 0 && sy < kHeight)
                            total += kernel[i + radius] * across[static_cast<size_t>(sy) * kWidth + x];
                    }
                    result[static_cast<size_t>(y) * kWidth + x] = total;
                }
            return result;
        }

    private:
        size_t Offset(int x, int y) const
        {
            return static_cast<size_t>(y) * cairo_image_surface_get_stride(surface) + x;
        }

        const unsigned char* Data() const
        {
            cairo_surface_flush(surface);
            return cairo_image_surface_get_data(surface);
        }

        void Draw(cairo_operator_t op, const std::function<void(cairo_t*)>& draw)
        {
            cairo_t* cr = cairo_create(surface);
            cairo_set_operator(cr, op);
            draw(cr);
            cairo_destroy(cr);
        }

        Layer& Combine(cairo_operator_t op, const Layer& other)
        {
            Draw(op, [&](cairo_t* cr) {
                cairo_set_source_surface(cr, other.surface, 0.0, 0.0);
                cairo_paint(cr);
            });
            return *this;
        }

        void CopyFrom(const Layer& other) { Draw(CAIRO_OPERATOR_SOURCE, [&](cairo_t* cr) {
            cairo_set_source_surface(cr, other.surface, 0.0, 0.0);
            cairo_paint(cr);
        }); }

        cairo_surface_t* surface;
    };

    // The picture: a premultiplied cairo ARGB32 surface, composited with "over".
    class Canvas
    {
    public:
        Canvas() : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight)) {}
        Canvas(const Canvas&) = delete;
        Canvas& operator=(const Canvas&) = delete;
        Canvas(Canvas&& other) noexcept : surface(other.surface) { other.surface = nullptr; }
        ~Canvas()
        {
            if (surface)
                cairo_surface_destroy(surface);
        }

        void Paint(const Layer& mask, Colour colour, double opacity = 1.0)
        {
            cairo_t* cr = cairo_create(surface);
            cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, opacity);
            cairo_mask_surface(cr, mask.Surface(), 0.0, 0.0);
            cairo_destroy(cr);
        }

        // Paints through the mask with a colour that varies over the frame.
        void PaintShaded(const Layer& mask, const std::function<Colour(int, int)>& colourAt)
        {
            cairo_surface_t* shade = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
            unsigned char* data = cairo_image_surface_get_data(shade);
            const int stride = cairo_image_surface_get_stride(shade);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                {
                    const Colour c = colourAt(x, y);
                    auto level = [](double v) { return static_cast<uint32_t>(std::lround(std::max(0.0, std::min(1.0, v)) * 255.0)); };
                    const uint32_t pixel = 0xff000000u | level(c.r) << 16 | level(c.g) << 8 | level(c.b);
                    std::memcpy(data + static_cast<size_t>(y) * stride + x * 4, &pixel, 4);
                }
            cairo_surface_mark_dirty(shade);
            cairo_t* cr = cairo_create(surface);
            cairo_set_source_surface(cr, shade, 0.0, 0.0);
            cairo_mask_surface(cr, mask.Surface(), 0.0, 0.0);
            cairo_destroy(cr);
            cairo_surface_destroy(shade);
        }

        // The dark surround that keeps light ink legible on a bright scene: a tight outline glow plus a
        // wide drop shadow, by default falling down and to the right.
        void PaintHalo(const Layer& ink, int shadowX = 4, int shadowY = 6)
        {
            const std::vector<float> near = ink.Blurred(2.2);
            const std::vector<float> far = ink.Blurred(11.0, shadowX, shadowY);
            Layer halo;
            halo.Map([&](int x, int y, float) {
                const size_t i = static_cast<size_t>(y) * kWidth + x;
                const float outline = std::min(1.0f, near[i] * 2.4f) * 0.82f;
                const float shadow = std::min(1.0f, far[i] * 1.3f) * 0.55f;
                return 1.0f - (1.0f - outline) * (1.0f - shadow);
            });
            Paint(halo, kBlack);
        }

        // The left half becomes the mirror image of the right half, pixel for pixel.
        void MirrorRightHalf()
        {
            cairo_surface_flush(surface);
            unsigned char* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth / 2; ++x)
                    std::memcpy(data + static_cast<size_t>(y) * stride + x * 4,
                                data + static_cast<size_t>(y) * stride + (kWidth - 1 - x) * 4, 4);
            cairo_surface_mark_dirty(surface);
        }

        // 8-bit straight alpha; fully transparent pixels are black so that filtering at the edges blends
        // towards the shadow colour.
        void Save(const std::string& path) const
        {
            cairo_surface_flush(surface);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            std::vector<unsigned char> bytes(static_cast<size_t>(kWidth) * kHeight * 4);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                {
                    uint32_t pixel;
                    std::memcpy(&pixel, data + static_cast<size_t>(y) * stride + x * 4, 4);
                    const unsigned alpha = pixel >> 24;
                    unsigned char* out = &bytes[(static_cast<size_t>(y) * kWidth + x) * 4];
                    out[3] = static_cast<unsigned char>(alpha);
                    for (int k = 0; k < 3; ++k)
                    {
                        const unsigned premultiplied = (pixel >> (16 - 8 * k)) & 0xffu;
                        out[k] = alpha == 0 ? 0
                                            : static_cast<unsigned char>(std::min(255u, (premultiplied * 255u + alpha / 2) / alpha));
                    }
                }
            std::string why;
            if (!AtomicFile::Write(
                    path,
                    [&bytes](const std::string& temporary) {
                        return stbi_write_png(temporary.c_str(), kWidth, kHeight, 4, bytes.data(), kWidth * 4) != 0;
                    },
                    why))
                ZEMB_THROW(why.c_str());
        }

    private:
        cairo_surface_t* surface;
    };

    // The production's two faces, each one file of Debian's fonts-mathjax, in a font map of their own.
    class Typefaces
    {
    public:
        static constexpr const char* sans = "MathJax_SansSerif";
        static constexpr const char* typewriter = "MathJax_Typewriter";

        Typefaces()
        {
            if (!FcInit())
                ZEMB_THROW("Could not start fontconfig");
            FcConfig* config = FcConfigCreate();
            for (const auto& face : {std::make_pair(sans, "Bold"), std::make_pair(typewriter, "Regular")})
            {
                const std::string file = FindFile(face.first, face.second);
                if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str())))
                {
                    FcConfigDestroy(config);
                    ZEMB_THROW(Zemb::String("Could not read font \"") + file.c_str() + "\"");
                }
            }
            map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
            pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
            FcConfigDestroy(config);

            context = pango_font_map_create_context(map);
            // Outlines as drawn, unhinted and at unrounded positions, so that the pictures do not depend on
            // the machine's font settings.
            cairo_font_options_t* options = cairo_font_options_create();
            cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
            cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
            cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
            pango_cairo_context_set_font_options(context, options);
            cairo_font_options_destroy(options);
            pango_context_set_round_glyph_positions(context, FALSE);
        }

        Typefaces(const Typefaces&) = delete;
        Typefaces& operator=(const Typefaces&) = delete;

        ~Typefaces()
        {
            g_object_unref(context);
            g_object_unref(map);
        }

        PangoContext* Context() const { return context; }

    private:
        // The file fontconfig has for exactly this family and style; anything else would be a stand-in.
        static std::string FindFile(const char* family, const char* style)
        {
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
            FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            FcPattern* match = FcFontMatch(nullptr, pattern, &result);
            FcPatternDestroy(pattern);
            std::string file;
            FcChar8* matchedFamily = nullptr;
            FcChar8* matchedStyle = nullptr;
            FcChar8* path = nullptr;
            if (match && FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
                FcPatternGetString(match, FC_STYLE, 0, &matchedStyle) == FcResultMatch &&
                FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
                std::strcmp(reinterpret_cast<const char*>(matchedFamily), family) == 0 &&
                std::strcmp(reinterpret_cast<const char*>(matchedStyle), style) == 0)
                file = reinterpret_cast<const char*>(path);
            if (match)
                FcPatternDestroy(match);
            if (file.empty())
                ZEMB_THROW(Zemb::String("Could not find the font \"") + family + " " + style +
                           "\" (install Debian's fonts-mathjax)");
            return file;
        }

        PangoFontMap* map = nullptr;
        PangoContext* context = nullptr;
    };

    // One line of text in one face: `em` pixels per em, `tracking` extra ems after every letter.
    class Line
    {
    public:
        Line(const Typefaces& faces, const char* family, bool bold, double em, double tracking,
             const std::string& text)
            : layout(pango_layout_new(faces.Context()))
        {
            PangoFontDescription* font = pango_font_description_new();
            pango_font_description_set_family(font, family);
            pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
            pango_font_description_set_absolute_size(font, em * PANGO_SCALE);
            pango_layout_set_font_description(layout, font);
            pango_font_description_free(font);
            PangoAttrList* attributes = pango_attr_list_new();
            pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(static_cast<int>(std::lround(tracking * em * PANGO_SCALE))));
            pango_layout_set_attributes(layout, attributes);
            pango_attr_list_unref(attributes);
            pango_layout_set_text(layout, text.c_str(), -1);
            if (pango_layout_get_unknown_glyphs_count(layout) != 0)
                ZEMB_THROW(Zemb::String("The font \"") + family + "\" lacks a letter of \"" + text.c_str() + "\"");
            baseline = pango_units_to_double(pango_layout_get_baseline(layout));
        }

        Line(const Line&) = delete;
        Line& operator=(const Line&) = delete;
        ~Line() { g_object_unref(layout); }

        struct Box
        {
            double x0, y0, x1, y1;
        };

        // The ink of the line set with its pen at x = 0 on baseline y = 0.
        Box Ink() const
        {
            PangoRectangle ink, logical;
            pango_layout_get_extents(layout, &ink, &logical);
            return {pango_units_to_double(ink.x), pango_units_to_double(ink.y) - baseline,
                    pango_units_to_double(ink.x + ink.width), pango_units_to_double(ink.y + ink.height) - baseline};
        }

        // Ink of the characters [first, first + count) with the line's pen at x = 0 on baseline y = 0.
        Box InkOf(int first, int count) const
        {
            Box box = {1e30, 1e30, -1e30, -1e30};
            PangoLayoutIter* iter = pango_layout_get_iter(layout);
            do
            {
                const int index = pango_layout_iter_get_index(iter);
                if (index >= first && index < first + count)
                {
                    PangoRectangle ink, logical;
                    pango_layout_iter_get_cluster_extents(iter, &ink, &logical);
                    box.x0 = std::min(box.x0, pango_units_to_double(ink.x));
                    box.x1 = std::max(box.x1, pango_units_to_double(ink.x + ink.width));
                    box.y0 = std::min(box.y0, pango_units_to_double(ink.y) - baseline);
                    box.y1 = std::max(box.y1, pango_units_to_double(ink.y + ink.height) - baseline);
                }
            } while (pango_layout_iter_next_cluster(iter));
            pango_layout_iter_free(iter);
            return box;
        }

        // The outlines with the pen at x on the baseline.
        Path At(double x, double y) const
        {
            return [this, x, y](cairo_t* cr) {
                cairo_move_to(cr, x, y - baseline);
                pango_cairo_layout_path(cr, layout);
            };
        }

        // The outlines with the ink centred on centreX.
        Path Centred(double centreX, double y) const
        {
            const Box ink = Ink();
            return At(centreX - (ink.x0 + ink.x1) * 0.5, y);
        }

        // The pen position at which the ink of the line is centred on centreX.
        double PenForCentre(double centreX) const
        {
            const Box ink = Ink();
            return centreX - (ink.x0 + ink.x1) * 0.5;
        }

    private:
        PangoLayout* layout;
        double baseline = 0.0;
    };

    double CapHeight(const Typefaces& faces, double em)
    {
        return -Line(faces, Typefaces::sans, true, em, 0.0, "H").Ink().y0;
    }

    // Ink of several colours that shares one halo.
    struct Ink
    {
        Layer layer;
        Colour colour;
    };

    Canvas WithHalo(const std::vector<Ink>& inks)
    {
        Layer all;
        for (const Ink& ink : inks)
            all.Join(ink.layer);
        Canvas canvas;
        canvas.PaintHalo(all);
        for (const Ink& ink : inks)
            canvas.Paint(ink.layer, ink.colour);
        return canvas;
    }

    // Small integer hash noise, smoothly interpolated: the stamp's worn ink.
    double Hash(int x, int y)
    {
        unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return ((h ^ (h >> 16)) & 0xffff) / 65535.0;
    }

    double ValueNoise(double x, double y)
    {
        const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
        double fx = x - ix, fy = y - iy;
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        const double top = Hash(ix, iy) + (Hash(ix + 1, iy) - Hash(ix, iy)) * fx;
        const double bottom = Hash(ix, iy + 1) + (Hash(ix + 1, iy + 1) - Hash(ix, iy + 1)) * fx;
        return top + (bottom - top) * fy;
    }

    // ---- The designs. Frame centre (640, 360); title-safe area x 128..1152, y 72..648. ----

    // The group's mark: a diamond standing on its point with a bold M inside, `size` pixels tall.
    void AddMark(const Typefaces& faces, Layer& layer, double cx, double cy, double size)
    {
        const double line = size * 0.05, reach = size * 0.5 - line * 0.75;
        layer.Stroke([=](cairo_t* cr) {
            cairo_move_to(cr, cx, cy - reach);
            cairo_line_to(cr, cx + reach, cy);
            cairo_line_to(cr, cx, cy + reach);
            cairo_line_to(cr, cx - reach, cy);
            cairo_close_path(cr);
        }, line);
        const double em = size * 0.40;
        const Line m(faces, Typefaces::sans, true, em, 0.0, "M");
        layer.Fill(m.Centred(cx, cy + CapHeight(faces, em) * 0.5));
    }

    // The group's logo: the mark, then the name in tracked capitals over an accent rule.
    Canvas Morvane(const Typefaces& faces)
    {
        const double em = 128.0, tracking = 0.14;
        const Line word(faces, Typefaces::sans, true, em, tracking, "MORVANE");
        const Line::Box ink = word.Ink();
        const double cap = CapHeight(faces, em);
        const double markSize = cap * 1.55, gap = 40.0;
        const double total = markSize + gap + (ink.x1 - ink.x0);
        const double left = 640.0 - total * 0.5;
        const double baseline = 360.0 + cap * 0.5;

        Layer white;
        AddMark(faces, white, left + markSize * 0.5, 360.0, markSize);
        const double pen = left + markSize + gap - ink.x0;
        white.Fill(word.At(pen, baseline));
        Layer accent;
        accent.Fill([&](cairo_t* cr) {
            RoundedRectangle(cr, pen + ink.x0, baseline + 34, pen + ink.x1, baseline + 40, 3);
        });
        return WithHalo({{white, kWhite}, {accent, kAccent}});
    }

    // A credit on the floor below the sculpture: the role set like a line of code in the typewriter face,
    // the name large below it. The two sit in opposite corners so that they can share the screen.
    Canvas Credit(const Typefaces& faces, const std::string& role, const std::string& name, bool left)
    {
        const double nameEm = 112.0, roleEm = 46.0;
        const double nameBaseline = 612.0;
        const Line nameLine(faces, Typefaces::sans, true, nameEm, 0.0, name);
        const Line::Box nameInk = nameLine.Ink();
        const double namePen = left ? 150.0 - nameInk.x0 : 1130.0 - nameInk.x1;

        const Line roleLine(faces, Typefaces::typewriter, false, roleEm, 0.0, "// " + role);
        const Line::Box roleInk = roleLine.Ink();
        const double roleBaseline = nameBaseline - CapHeight(faces, nameEm) - 26.0;
        const double rolePen = left ? namePen + nameInk.x0 - roleInk.x0 : namePen + nameInk.x1 - roleInk.x1;

        Layer nameInkLayer, roleInkLayer;
        nameInkLayer.Fill(nameLine.At(namePen, nameBaseline));
        roleInkLayer.Fill(roleLine.At(rolePen, roleBaseline));
        return WithHalo({{nameInkLayer, kWhite}, {roleInkLayer, kAccent}});
    }

    // One word of the sentence, set like code in the typewriter face: every word at the same size on the
    // same baseline, centred.
    Canvas Word(const Typefaces& faces, const std::string& word)
    {
        const double em = 190.0;
        const Line line(faces, Typefaces::typewriter, false, em, 0.0, word);
        const double xHeight = -Line(faces, Typefaces::typewriter, false, em, 0.0, "x").Ink().y0;
        Layer ink;
        ink.Fill(line.Centred(640.0, 360.0 + xHeight * 0.5));
        // The typewriter's thin strokes get a heavier outline of their own, so each word reads at a glance.
        ink.Stroke(line.Centred(640.0, 360.0 + xHeight * 0.5), em * 0.035);
        return WithHalo({{ink, kWhite}});
    }

    // The title's syllables: each image holds its own letters at their place in the whole word
    // KELVORANDUM, so shown one per beat they spell it out from left to right.
    Canvas Syllable(const Typefaces& faces, int first, int count)
    {
        const std::string title = "KELVORANDUM";
        const double tracking = 0.04;
        const double probeEm = 100.0;
        const Line::Box probe = Line(faces, Typefaces::sans, true, probeEm, tracking, title).Ink();
        const double em = probeEm * 960.0 / (probe.x1 - probe.x0);
        const Line whole(faces, Typefaces::sans, true, em, tracking, title);
        const Line part(faces, Typefaces::sans, true, em, tracking, title.substr(first, count));
        const double baseline = 360.0 + CapHeight(faces, em) * 0.5;
        const double pen = whole.PenForCentre(640.0);
        // The syllable is set from its own pen position in the whole word, so kerning across syllables
        // stays as in the whole word.
        const Line::Box own = whole.InkOf(first, count);
        const Line::Box alone = part.Ink();
        const double partPen = pen + own.x0 - alone.x0;
        Layer letters;
        letters.Fill(part.At(partPen, baseline));
        // Inset so that the underlines of neighbouring syllables stay apart.
        Layer underline;
        underline.Fill([&](cairo_t* cr) {
            RoundedRectangle(cr, partPen + alone.x0 + 8, baseline + 24, partPen + alone.x1 - 8, baseline + 30, 3);
        });
        return WithHalo({{letters, kWhite}, {underline, kAccent}});
    }

    // A swallowtail-like butterfly: the right half is drawn and mirrored, so it is exactly symmetric.
    Canvas Butterfly()
    {
        const double cx = 640.0, cy = 372.0;
        struct P
        {
            double x, y;
        };
        auto at = [cx, cy](double x, double y) { return P{cx + x, cy + y}; };
        // A closed path of cubic curves: start point, then (control, control, end) triples.
        auto cubicPath = [](P start, std::vector<P> rest, P root = {0, 0}, double factor = 1.0) {
            auto place = [=](P p) { return P{root.x + (p.x - root.x) * factor, root.y + (p.y - root.y) * factor}; };
            return [=](cairo_t* cr) {
                const P s = place(start);
                cairo_move_to(cr, s.x, s.y);
                for (size_t i = 0; i + 2 < rest.size(); i += 3)
                {
                    const P a = place(rest[i]), b = place(rest[i + 1]), c = place(rest[i + 2]);
                    cairo_curve_to(cr, a.x, a.y, b.x, b.y, c.x, c.y);
                }
                cairo_close_path(cr);
            };
        };
        const P foreStart = at(6, -16);
        const std::vector<P> foreRest = {at(40, -120),  at(150, -205), at(262, -214), at(300, -216), at(298, -180),
                                         at(282, -150), at(250, -90),  at(220, -40),  at(178, -14),  at(120, 12),
                                         at(50, 14),    at(6, 6)};
        const P hindStart = at(6, 4);
        const std::vector<P> hindRest = {at(70, -4),   at(170, 0),   at(206, 40),  at(238, 76),  at(214, 140),
                                         at(170, 168), at(150, 182), at(138, 196), at(132, 236), at(128, 262),
                                         at(108, 264), at(100, 240), at(92, 208),  at(70, 176),  at(40, 150),
                                         at(14, 118),  at(4, 60),    at(6, 4)};
        Layer wings;
        wings.Fill(cubicPath(foreStart, foreRest)).Fill(cubicPath(hindStart, hindRest));

        // The dark margin: the wing minus a copy of it shrunk towards the root.
        Layer inner;
        const P root = at(10, 0);
        inner.Fill(cubicPath(foreStart, foreRest, root, 0.80)).Fill(cubicPath(hindStart, hindRest, root, 0.74));
        Layer margin = wings;
        margin.Cut(inner);

        // Spots along the margin, inside it.
        Layer spots;
        const double foreSpots[][3] = {{262, -186, 9}, {272, -150, 8}, {254, -112, 7},
                                       {232, -76, 7},  {204, -44, 6},  {170, -18, 5}};
        for (const auto& s : foreSpots)
            spots.Fill([=](cairo_t* cr) { Ellipse(cr, cx + s[0], cy + s[1], s[2], s[2] * 0.8); });
        const double hindSpots[][3] = {{196, 56, 7}, {196, 100, 7}, {176, 136, 6}, {142, 168, 6}};
        for (const auto& s : hindSpots)
            spots.Fill([=](cairo_t* cr) { Ellipse(cr, cx + s[0], cy + s[1], s[2], s[2]); });
        spots.Keep(wings);

        // Veins from the root, fanning out to the margin.
        Layer veins;
        auto vein = [](P p0, P p1, P p2, P p3) {
            return [=](cairo_t* cr) {
                cairo_move_to(cr, p0.x, p0.y);
                cairo_curve_to(cr, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
            };
        };
        const double foreVeins[][4] = {{30, -40, 250, -200}, {30, -30, 278, -160}, {30, -24, 258, -100},
                                       {28, -16, 226, -56},  {26, -10, 180, -20},  {20, -30, 120, -150}};
        for (const auto& v : foreVeins)
            veins.Stroke(vein(at(v[0] - 20, v[1] * 0.3), at(v[0] + 40, v[1]),
                              at((v[0] + v[2]) * 0.5, (v[1] + v[3]) * 0.55), at(v[2], v[3])),
                         3.0);
        const double hindVeins[][4] = {
            {20, 14, 200, 40}, {20, 20, 196, 118}, {18, 26, 150, 170}, {14, 30, 116, 230}, {10, 34, 50, 150}};
        for (const auto& v : hindVeins)
            veins.Stroke(vein(at(v[0] - 12, v[1] * 0.5), at(v[0] + 30, v[1] + 6),
                              at((v[0] + v[2]) * 0.5, (v[1] + v[3]) * 0.5), at(v[2], v[3])),
                         2.6);
        veins.Keep(wings);

        // An eye on each hind wing: dark ring, warm ring, white pupil.
        const P eye = at(150, 92);
        auto disc = [](P centre, double radius) {
            Layer layer;
            layer.Fill([=](cairo_t* cr) { Ellipse(cr, centre.x, centre.y, radius, radius); });
            return layer;
        };
        Layer eyeOuter = disc(eye, 25), eyeWarm = disc(eye, 17), eyePupil = disc({eye.x - 3, eye.y - 3}, 6.5);

        // Body, head and antennae on the axis.
        Layer body;
        body.Fill([=](cairo_t* cr) {
            Ellipse(cr, cx, cy + 40, 11, 112);
            Ellipse(cr, cx, cy - 84, 15, 16);
        });
        Layer antennae;
        const P a0 = at(4, -96), a1 = at(24, -150), a2 = at(52, -196), a3 = at(86, -232);
        antennae.Stroke(vein(a0, a1, a2, a3), 3.4).Fill([=](cairo_t* cr) { Ellipse(cr, cx + 88, cy - 236, 7, 7); });

        // A thin light rim, so that the dark margins still show their edge on a dark scene.
        Layer rim = wings;
        const std::vector<float> soft = wings.Blurred(1.6);
        rim.Map([&](int x, int y, float value) {
            return value * static_cast<float>(1.0 - Smoothstep(0.72, 0.97, soft[static_cast<size_t>(y) * kWidth + x]));
        });

        for (Layer* layer : {&wings, &margin, &spots, &veins, &eyeOuter, &eyeWarm, &eyePupil, &body, &antennae, &rim})
            layer->MirrorRightHalf();
        Layer silhouette = wings;
        silhouette.Join(body).Join(antennae);

        Canvas canvas;
        canvas.PaintHalo(silhouette, 0, 7); // straight down, to keep the symmetry
        const Colour deep = {0.30, 0.10, 0.78}, bright = {0.18, 0.86, 1.00}, hot = {1.00, 0.36, 0.72};
        canvas.PaintShaded(wings, [&](int x, int y) {
            const double dx = std::fabs(x + 0.5 - cx), dy = y + 0.5 - cy;
            const double reach = std::hypot(dx / 290.0, dy / 230.0);
            const Colour base = Mix(deep, bright, Smoothstep(0.15, 0.85, reach));
            return Mix(base, hot, 0.55 * Smoothstep(40.0, 200.0, dy) * Smoothstep(0.2, 0.7, reach));
        });
        const Colour dark = {0.05, 0.03, 0.10};
        canvas.Paint(veins, dark, 0.85);
        canvas.Paint(margin, dark);
        canvas.Paint(spots, kWhite);
        canvas.Paint(rim, {0.72, 0.62, 1.0}, 0.9);
        canvas.Paint(eyeOuter, dark);
        canvas.Paint(eyeWarm, {1.0, 0.62, 0.18});
        canvas.Paint(eyePupil, kWhite);
        canvas.Paint(antennae, {0.62, 0.56, 0.80});
        canvas.PaintShaded(body, [&](int x, int) {
            const double side = std::fabs(x + 0.5 - cx) / 14.0;
            return Mix({0.32, 0.26, 0.40}, dark, Smoothstep(0.0, 1.0, side));
        });
        // Blurs sum their taps in a different order on the two sides; the mirror makes the halves equal.
        canvas.MirrorRightHalf();
        return canvas;
    }

    // The closing lockup, read top to bottom: the group's mark and name small and tracked between two
    // accent rules, "KELVORANDUM" bold below. It sits above the centre to leave room for the stamp.
    Canvas EndLogo(const Typefaces& faces)
    {
        const double titleTracking = 0.05, groupTracking = 0.42;
        const double probeEm = 100.0;
        const Line::Box probe = Line(faces, Typefaces::sans, true, probeEm, titleTracking, "KELVORANDUM").Ink();
        const double titleEm = probeEm * 820.0 / (probe.x1 - probe.x0);
        const double titleBaseline = 380.0;
        const Line title(faces, Typefaces::sans, true, titleEm, titleTracking, "KELVORANDUM");
        const double titlePen = title.PenForCentre(640.0);
        const Line::Box titleInk = title.Ink();
        const double tx0 = titlePen + titleInk.x0, tx1 = titlePen + titleInk.x1;
        const double ty0 = titleBaseline + titleInk.y0;

        const double groupEm = titleEm * 0.40;
        const double groupBaseline = ty0 - 30.0;
        const Line group(faces, Typefaces::sans, true, groupEm, groupTracking, "MORVANE");
        const Line::Box groupInk = group.Ink();
        const double groupPen = group.PenForCentre(640.0);
        const double gx0 = groupPen + groupInk.x0, gx1 = groupPen + groupInk.x1;
        const double gy0 = groupBaseline + groupInk.y0, gy1 = groupBaseline + groupInk.y1;
        const double ruleY = (gy0 + gy1) * 0.5, gap = 28.0;

        Layer white;
        white.Fill(title.At(titlePen, titleBaseline)).Fill(group.At(groupPen, groupBaseline));
        Layer rules;
        rules.Fill([&](cairo_t* cr) {
            RoundedRectangle(cr, tx0, ruleY - 1.5, gx0 - gap, ruleY + 1.5, 1.5);
            RoundedRectangle(cr, gx1 + gap, ruleY - 1.5, tx1, ruleY + 1.5, 1.5);
        });
        return WithHalo({{white, kWhite}, {rules, kAccent}});
    }

    // A worn rubber stamp, tilted, in the lower right corner of the safe area.
    Canvas Lame(const Typefaces& faces)
    {
        const double cx = 1000.0, cy = 566.0;
        const double em = 78.0, w = 264.0, h = 112.0;
        const Line word(faces, Typefaces::sans, true, em, 0.10, "LAME");
        const Line::Box ink = word.Ink();
        Layer stamp;
        auto tilted = [=](const Path& path) {
            return [=](cairo_t* cr) {
                cairo_translate(cr, cx, cy);
                cairo_rotate(cr, -10.0 * kPi / 180.0);
                cairo_translate(cr, -cx, -cy);
                path(cr);
            };
        };
        stamp.Fill(tilted([=](cairo_t* cr) {
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            RoundedRectangle(cr, cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, 18);
            RoundedRectangle(cr, cx - w / 2 + 8, cy - h / 2 + 8, cx + w / 2 - 8, cy + h / 2 - 8, 11);
        }));
        stamp.Fill(tilted(word.At(cx - (ink.x0 + ink.x1) * 0.5, cy - (ink.y0 + ink.y1) * 0.5)));
        stamp.Map([](int x, int y, float value) {
            const double wear = 0.65 * ValueNoise(x / 3.0, y / 3.0) + 0.35 * ValueNoise(x / 11.0 + 7.3, y / 11.0);
            return value * static_cast<float>(0.25 + 0.75 * Smoothstep(0.18, 0.30, wear));
        });
        return WithHalo({{stamp, kStampRed}});
    }

    struct Options
    {
        std::string out;
    };

    // Returns CommandLine::proceed to go on, or the exit code when the command line was answered
    // or refused.
    int Parse(int argc, char** argv, Options& options)
    {
        enum
        {
            outOption = 256
        };
        CommandLine::Parser parser(kTool, kUsage, {{"out", true, outOption}}, argc, argv);
        const int taken = parser.OptionsOnly([&](int, const char* value) {
            options.out = value;
            return CommandLine::proceed;
        });
        if (taken != CommandLine::proceed)
            return taken;
        if (options.out.empty())
            return CommandLine::BadUsage(kTool, "--out DIR is required");
        struct stat info;
        if (stat(options.out.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return CommandLine::BadUsage(kTool, "output directory does not exist: '" + options.out + "'");
        return CommandLine::proceed;
    }

    void Run(const Options& options)
    {
        const Typefaces faces;
        // How each overlay is drawn, by the track that fades it; its file name is the demo's.
        using namespace DemoTracks;
        const std::map<std::string, std::function<Canvas()>> drawings = {
            {morvaneFade, [&] { return Morvane(faces); }},
            {t0mbelFade, [&] { return Credit(faces, "code", "t0mbel", true); }},
            {pell00rFade, [&] { return Credit(faces, "music", "pell00r", false); }},
            {notFade, [&] { return Word(faces, "not"); }},
            {optimizeFade, [&] { return Word(faces, "0ptimize"); }},
            {atFade, [&] { return Word(faces, "at"); }},
            {functionFade, [&] { return Word(faces, "function"); }},
            {tjueFade, [&] { return Word(faces, "tjue"); }},
            {fuckingFade, [&] { return Word(faces, "fucking"); }},
            {tolvFade, [&] { return Word(faces, "tolv"); }},
            {kelFade, [&] { return Syllable(faces, 0, 3); }},
            {vorFade, [&] { return Syllable(faces, 3, 3); }},
            {anFade, [&] { return Syllable(faces, 6, 2); }},
            {dumFade, [&] { return Syllable(faces, 8, 3); }},
            {butterflyFade, [] { return Butterfly(); }},
            {endLogoFade, [&] { return EndLogo(faces); }},
            {lameFade, [&] { return Lame(faces); }},
        };
        for (const OverlayImage& image : overlays)
        {
            auto drawing = drawings.find(image.fade);
            if (drawing == drawings.end())
                ZEMB_THROW(Zemb::String("no drawing for the overlay ") + image.file);
            drawing->second().Save(options.out + "/" + image.file);
        }
    }
} // namespace

int main(int argc, char** argv)
{
    Options options;
    const int parsed = Parse(argc, argv, options);
    if (parsed != CommandLine::proceed)
        return parsed;
    try
    {
        Run(options);
        return CommandLine::done;
    }
    catch (const Zemb::Exception& e)
    {
        std::fprintf(stderr, "%s: %s\n", kTool, e.GetMessage().CStr());
        return CommandLine::failed;
    }
}
