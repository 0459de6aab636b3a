// The consent status the SDK stand-in keeps in the player's data folder, and the records it keeps
// in memory: neither a full disk, a planted link or FIFO, nor a long session may hurt the game.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "ads_sdk_rig.h"
#include "platform/device/diagnostics.h"
#include "support/small_mount.h"

namespace {

namespace fs = std::filesystem;
using namespace eng::ads;

// Checks what reaches the disk when the consent status is stored and reloaded, and how many load
// records stay in memory. The consent tests put an obstacle in the data folder, call Configure or
// StoreConsentStatus, and then compare raw file contents and diagnostics. The helper reads a whole
// file, follows links, and gives an empty string when the file cannot be opened.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using StoredConsent = ads_sdk_test::SdkTest;
using SdkRecords = ads_sdk_test::SdkTest;

TEST_F(StoredConsent, AFullDiskKeepsTheConsentGivenBefore) {
    testing_support::SmallMount disk(64 * 1024);
    SKIP_WITHOUT_MOUNT(disk);
    Net().Configure(disk.path());
    Net().StoreConsentStatus(ConsentStatus::Obtained);
    // Kept byte for byte, so that even a partly overwritten file would be noticed after the failed
    // saves.
    const std::string given = ReadBytes(disk / "ads_consent.json");
    ASSERT_NE(given.find("Obtained"), std::string::npos);
    disk.Fill();
    eng::Diagnostics::Get().Clear();
    // None of the ten attempts stores Obtained, so a save that got through would change the file.
    // Each has to fail and leave its own diagnostic.
    for (int attempt = 0; attempt < 10; ++attempt)
        Net().StoreConsentStatus(attempt % 2 ? ConsentStatus::Required : ConsentStatus::NotRequired);
    EXPECT_EQ(ReadBytes(disk / "ads_consent.json"), given);
    EXPECT_EQ(eng::Diagnostics::Get().Count("cannot save the consent status"), 10u);
    // Configuring the folder again has to bring Obtained back from the file, although the latest
    // calls asked for other values.
    Net().Configure(disk.path());
    EXPECT_EQ(Net().storedConsentStatus(), ConsentStatus::Obtained);
}

TEST_F(StoredConsent, ALinkAtTheOldTemporaryNameIsNotWrittenThrough) {
    testing_support::TempDir outside;
    std::ofstream(outside / "victim") << "precious";
    // Opening this name for writing in the ordinary way would follow the link and overwrite the
    // file outside the folder.
    fs::create_symlink(outside / "victim", dir / "ads_consent.json.tmp");
    Net().StoreConsentStatus(ConsentStatus::Obtained);
    EXPECT_EQ(ReadBytes(outside / "victim"), "precious");
    EXPECT_NE(ReadBytes(dir / "ads_consent.json").find("Obtained"), std::string::npos);
}

TEST_F(StoredConsent, AFifoOrLinkInPlaceOfTheFileIsSetAsideAndConsentAskedAgain) {
    testing_support::TempDir outside;
    // The target is a valid record, so following the link would yield Obtained, which the check
    // for Unknown tells apart.
    std::ofstream(outside / "elsewhere.json") << R"({"consentStatus":"Obtained"})";
    for (bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "fifo" : "link");
        testing_support::TempDir data;
        if (fifo)
            ASSERT_EQ(::mkfifo((data / "ads_consent.json").c_str(), 0600), 0);
        else
            fs::create_symlink(outside / "elsewhere.json", data / "ads_consent.json");
        // Cleared in each round, so that the count of 1 belongs to this obstacle alone.
        eng::Diagnostics::Get().Clear();
        // A FIFO opened for reading would wait for a writer forever.
        Net().Configure(data.path());
        EXPECT_EQ(Net().storedConsentStatus(), ConsentStatus::Unknown);
        EXPECT_EQ(eng::Diagnostics::Get().Count("consent will be asked again"), 1u);
        Net().StoreConsentStatus(ConsentStatus::NotRequired);
        // symlink_status does not follow links, so a link to a regular file would fail here.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data / "ads_consent.json")));
        size_t aside = 0;
        for (const auto& e : fs::directory_iterator(data.path()))
            aside += e.path().filename().string().rfind("ads_consent.json.unreadable-", 0) == 0;
        // The obstacle is renamed, not deleted, and only once: storing a status afterwards must
        // not set a second file aside.
        EXPECT_EQ(aside, 1u);
    }
    EXPECT_EQ(ReadBytes(outside / "elsewhere.json"), R"({"consentStatus":"Obtained"})");
}

TEST_F(SdkRecords, ALongSessionKeepsTheLastFewHundredAndCountEverything) {
    // Three times the limit makes sure that old records are pushed out.
    const int kLoads = static_cast<int>(AdNetwork::kMaxRecords) * 3;
    for (int i = 0; i < kLoads; ++i)
        InterstitialAd::Load("unit-" + std::to_string(i), AdRequest{}, [](auto, auto) {});
    BannerView banner("banner-unit", AdSize::Banner(), AdPosition::Top);
    for (int i = 0; i < kLoads; ++i)
        banner.LoadAd(AdRequest{});
    banner.Destroy();
    const auto loads = Net().Loads();
    EXPECT_EQ(loads.size(), AdNetwork::kMaxRecords);
    // The banner loads came last and alone exceed the limit, so they have displaced the
    // interstitial records. The counts below still include those, so they cannot come from the
    // kept list.
    EXPECT_EQ(loads.back().unitId, "banner-unit");
    EXPECT_EQ(Net().LoadCount(AdFormat::Interstitial), kLoads);
    EXPECT_EQ(Net().LoadCount(AdFormat::Banner), kLoads);
}

}  // namespace
