#include "invoicing/logo_methods.hpp"

#include "core/testing/fakes.hpp"
#include "core/testing/memory_store.hpp"
#include "core/testing/method_call.hpp"
#include "invoicing/png_decoder.hpp"
#include "invoicing/testing/png_attacks.hpp"
#include "invoicing/testing/png_maker.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace brindle {
namespace {

// Builds the services first and registers the methods in the constructor body, once every member
// exists. The tests take the reply as soon as callMethod returns, so they depend on the inline
// background having finished by then.
struct LogoMethodsTest : ::testing::Test {
    LogoMethodsTest() { addLogoMethods(methods, logos, dialogs, background); }

    // Picks `bytes` as the file in the open dialog and uploads it.
    Json upload(const std::string& bytes) {
        files.files["/home/ana/logo.png"] = bytes;
        // Each call queues one answer for the dialog that the upload opens; an upload without a
        // queued answer would have nothing to pick.
        dialogs.openAnswers.push_back(std::optional<std::string>("/home/ana/logo.png"));
        return testing::callMethod(methods, "logo.upload").value();
    }
    // Reads the key directly rather than through LogoStore, so a check adds no console lines of
    // its own.
    std::optional<std::string> stored() { return store.get(LogoStore::storageKey).value(); }

    testing::MemoryStore store;
    testing::ScriptedDialogs dialogs;
    testing::MemoryFiles files;
    testing::RecordingConsole console;
    testing::InlineBackground background;
    // Must stay below the five services, because members are built in the order they are declared
    // and this one takes references to them.
    LogoStore logos{store, dialogs, files, background, console};
    MethodTable methods;
};

TEST_F(LogoMethodsTest, AnUploadedPictureIsStoredUnchangedAndPreviewedSmall) {
    EXPECT_EQ(testing::callMethod(methods, "logo.state").value(), Json::parse(R"({"hasLogo":false,"preview":null})"));
    // The sides are four to one, so fitting the longer one to 640 scales by 0.32 and gives 640 x
    // 160.
    const auto png = testing::makePng({.width = 2000, .height = 500, .colorType = PNG_COLOR_TYPE_RGB_ALPHA});
    const Json state = upload(std::string(png.begin(), png.end()));
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Logo uploaded successfully!"});
    EXPECT_EQ(state["hasLogo"], true);
    EXPECT_EQ(stored(), "data:image/png;base64," + LogoStore::uint8ArrayToBase64(png));

    // The preview is a PNG of at most 640 pixels a side, in the same proportions.
    const auto preview = decodePngDataUrl(state["preview"].get<std::string>(), 4096);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->width, 640u);
    EXPECT_EQ(preview->height, 160u);
    EXPECT_FALSE(preview->alpha.empty());
}

TEST_F(LogoMethodsTest, AnyFileIsStoredAsItIsAndPreviewedWhenItIsAPicture) {
    const auto valid = testing::makePng({.width = 40, .height = 30});
    auto badChecksum = valid;
    badChecksum[40] ^= 0xFF;  // inside the IHDR chunk, so its CRC no longer matches
    // Noise hardly compresses, so the 4200 x 4200 x 3 = 52,920,000 bytes of pixels keep the file
    // above 50 MB. At 17.64 megapixels it is still under the limit of 100, which is why size alone
    // does not get it refused.
    const auto fiftyMegabytes = testing::makePng(
        {.width = 4200, .height = 4200, .colorType = PNG_COLOR_TYPE_RGB, .pattern = testing::PngSpec::Pattern::Noise});
    ASSERT_GT(fiftyMegabytes.size(), 50'000'000u);
    const auto text = [](std::string_view bytes) { return std::vector<std::uint8_t>(bytes.begin(), bytes.end()); };
    // The upload succeeds in each case; what varies is the preview. The 33 bytes of the header
    // case are the 8-byte PNG signature and the 25-byte IHDR chunk, so that file ends before its
    // image data.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool previewed;
    } cases[] = {
        {"empty", {}, false},
        {"a JPEG named .png", text("\xFF\xD8\xFF\xE0 a JPEG named .png"), false},
        {"truncated", {valid.begin(), valid.begin() + static_cast<long>(valid.size() / 2)}, false},
        {"the header alone", {valid.begin(), valid.begin() + 33}, false},
        {"a broken checksum", badChecksum, false},
        {"50 MB", fiftyMegabytes, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        const Json state = upload(std::string(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Logo uploaded successfully!"});
        EXPECT_EQ(state["hasLogo"], true);
        // A preview that could not be drawn arrives as JSON null, so being a string is what tells
        // the two apart.
        EXPECT_EQ(state["preview"].is_string(), c.previewed);
        EXPECT_EQ(stored(), "data:image/png;base64," + LogoStore::uint8ArrayToBase64(c.bytes));
    }
}

TEST_F(LogoMethodsTest, FailuresAreShownAndKeepTheEarlierLogo) {
    const auto png = testing::makePng({.width = 8, .height = 8});
    // Gives the failing calls below an earlier logo to lose; its success message is cleared before
    // the first comparison.
    upload(std::string(png.begin(), png.end()));
    const auto earlier = stored();

    // The order matters: the last case makes writes fail and leaves them failing, which the
    // removal after the loop depends on. A file that cannot be read gets the general text in the
    // dialog, while the store's own reason is shown word for word.
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* message;
    } cases[] = {
        {"cancelled", [&] { dialogs.openAnswers.push_back(std::optional<std::string>{}); },
         "Error uploading logo: No file selected"},
        {"the file vanished", [&] { dialogs.openAnswers.push_back(std::optional<std::string>("/gone.png")); },
         "Error uploading logo: Unknown error occurred"},
        {"the store is full",
         [&] {
             // One letter is no PNG, but such a file is not refused, so the upload gets as far as
             // the failing write.
             files.files["/home/ana/big.png"] = "x";
             dialogs.openAnswers.push_back(std::optional<std::string>("/home/ana/big.png"));
             store.failWrites[std::string(LogoStore::storageKey)] = "database or disk is full";
         },
         "Error uploading logo: database or disk is full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        c.arrange();
        const Json state = testing::callMethod(methods, "logo.upload").value();
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(state["hasLogo"], true);
        EXPECT_EQ(stored(), earlier);
    }

    // Removing fails the same way and keeps it; once the store takes writes again the logo goes.
    dialogs.messages.clear();
    EXPECT_EQ(testing::callMethod(methods, "logo.remove").value()["hasLogo"], true);
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Error removing logo: database or disk is full"});
    store.failWrites.clear();
    dialogs.messages.clear();
    EXPECT_EQ(testing::callMethod(methods, "logo.remove").value(), Json::parse(R"({"hasLogo":false,"preview":null})"));
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Logo removed successfully!"});
    EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(LogoMethodsTest, FilesThatClaimFarMoreThanTheyHoldAreRefusedAndKeepTheEarlierLogo) {
    const auto png = testing::makePng({.width = 8, .height = 8});
    upload(std::string(png.begin(), png.end()));
    const auto earlier = stored();

    // The texts are spelled out here rather than taken from the decoder, so a change of wording
    // that the user would see fails the test.
    constexpr auto kUnusable = "the file is not a usable PNG image";
    constexpr auto kTooLarge = "the image is too large (more than 100 megapixels)";
    // The files are small but announce much more. For 16384 x 16384, each row is a filter byte and
    // 16384 x 4 colour bytes, so the data inflates to 16384 x 65537 = 1,073,758,208 bytes. Its
    // 268,435,456 pixels also exceed 100 million, so the reason given is the size of the image.
    const struct {
        const char* name;
        testing::Bytes bytes;
        const char* reason;
    } cases[] = {
        {"141 bytes claiming a 2 GB chunk", testing::hugeChunkLength(), kUnusable},
        {"1 MB inflating to 1 GB under a 100 x 100 header", testing::inflationBomb(100, 100, 1u << 30), kUnusable},
        {"1 MB inflating to the 1 GB of 16384 x 16384 pixels",
         testing::inflationBomb(16384, 16384, 16384ull * (1 + 16384 * 4)), kTooLarge},
        {"a 100000 x 100000 header", testing::hugeHeader(100'000, 100'000), kTooLarge},
        {"a colour profile claiming 1 GB", testing::hugeAncillary("iCCP"), kUnusable},
        {"a compressed text claiming 1 GB", testing::hugeAncillary("zTXt"), kUnusable},
        {"an animation claiming a million frames", testing::manyFrames(), kTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        // Cleared after the first upload and after each round, so that the count below covers this
        // upload alone.
        console.lines.clear();
        const Json state = upload(std::string(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{std::string("Error uploading logo: ") + c.reason});
        const std::pair<Console::Level, std::string> line{Console::Level::Error,
                                                          std::string("Error uploading logo: ") + c.reason};
        // The reason must reach the console once as well as the dialog. Counting the pair also
        // checks that it was logged as an error.
        EXPECT_EQ(std::ranges::count(console.lines, line), 1);
        EXPECT_EQ(state["hasLogo"], true);
        // The refusal comes before the store is written, so the first logo stays exactly as it
        // was.
        EXPECT_EQ(stored(), earlier);
    }
}

TEST_F(LogoMethodsTest, SixteenBitAndPaletteLogosAreStoredAndPreviewed) {
    // Two formats whose pixels are not plain 8-bit RGBA: 16 bits a channel, and indexes into a
    // palette. The file is stored in its own format in both cases; just the preview is converted.
    for (const testing::PngSpec& spec :
         {testing::PngSpec{300, 200, PNG_COLOR_TYPE_RGBA, 16, false, testing::PngSpec::Pattern::Logo},
          testing::PngSpec{300, 200, PNG_COLOR_TYPE_PALETTE, 8, true, testing::PngSpec::Pattern::Gradient}}) {
        // The bit depth, 16 or 8, is enough to name the failing spec.
        SCOPED_TRACE(spec.bitDepth);
        dialogs.messages.clear();
        const auto png = testing::makePng(spec);
        const Json state = upload(std::string(png.begin(), png.end()));
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Logo uploaded successfully!"});
        EXPECT_EQ(stored(), "data:image/png;base64," + LogoStore::uint8ArrayToBase64(png));
        const auto preview = decodePngDataUrl(state["preview"].get<std::string>(), 4096);
        ASSERT_TRUE(preview);
        // Both sides are already below 640, so the preview keeps the width of 300 instead of being
        // enlarged.
        EXPECT_EQ(preview->width, 300u);
        EXPECT_FALSE(preview->alpha.empty());
    }
}

}  // namespace
}  // namespace brindle
