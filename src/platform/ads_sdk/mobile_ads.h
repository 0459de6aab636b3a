#pragma once
// The mobile ads SDK stand-in as game code sees it: initialisation and options, banner views,
// the four full-screen formats, consent information and form, and app-state notifications.
// Answers and events arrive later, never inside the call that asked (see ad_network.h for when and
// on which thread). Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ads_sdk/ad_network.h"
#include "platform/ads_sdk/ads_types.h"

namespace eng::ads {

class MobileAds {
  public:
    // Answers once; the status is absent when the initialisation failed.
    static void Initialize(std::function<void(std::optional<InitializationStatus>)> done);
    // Raise every ad event (load answers, paid, opened, closed, failed, rewards, app state) on the
    // main thread. Off by default, as on a phone.
    static void SetRaiseAdEventsOnMainThread(bool on);
    // Pause the app while a full-screen ad covers it; honoured on iOS only, so stored and no more.
    static void SetiOSAppPauseOnBackground(bool on);
    static void SetRequestConfiguration(const RequestConfiguration& configuration);
    static RequestConfiguration GetRequestConfiguration();
};

// A banner for one unit id, size and position. It shows itself once it has an ad unless hidden.
class BannerView {
  public:
    BannerView(const std::string& unitId, AdSize size, AdPosition position);
    // Freed without Destroy, the view is counted as dropped (a phone would keep it).
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    void Destroy();

    // Absent until an ad has loaded.
    std::optional<ResponseInfo> GetResponseInfo() const;
    float GetHeightInPixels() const;
    float GetWidthInPixels() const;
    AdSize size() const;
    AdPosition position() const;
    const std::string& unitId() const;
    bool visible() const;
    bool loaded() const;
    uint64_t id() const;

  private:
    std::shared_ptr<detail::BannerCore> core_;

  public:
    Callbacks<>& OnBannerAdLoaded;
    Callbacks<LoadAdError>& OnBannerAdLoadFailed;
    Callbacks<std::optional<AdValue>>& OnAdPaid;
};

// What the four full-screen formats share.
class FullScreenAd {
  public:
    virtual ~FullScreenAd();
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;

    // Loaded, not shown yet, not destroyed, and the network lets it show.
    bool CanShowAd() const;
    void Destroy();
    const std::string& unitId() const { return core_->unitId; }
    AdFormat format() const { return core_->format; }
    // The network's answer behind this ad; the same value for as long as the ad lives.
    ResponseInfo GetResponseInfo() const;
    uint64_t id() const { return core_->id; }

    // Made by the SDK when a load answers with an ad.
    explicit FullScreenAd(std::shared_ptr<detail::FullScreenCore> core);

  protected:
    void ShowWith(std::function<void(Reward)> onReward);
    template <class Ad>
    static void LoadFormat(AdFormat format, const std::string& unitId, const AdRequest& request,
                           std::function<void(std::unique_ptr<Ad>, std::optional<LoadAdError>)> answer);
    std::shared_ptr<detail::FullScreenCore> core_;

  public:
    // The value of the impression; absent when the network hands none.
    Callbacks<std::optional<AdValue>>& OnAdPaid;
    Callbacks<>& OnAdFullScreenContentOpened;
    Callbacks<>& OnAdFullScreenContentClosed;
    Callbacks<AdError>& OnAdFullScreenContentFailed;
};

// Each format loads with its own Load; the answer brings the ad or an error (and, when the network
// misbehaves, neither).
template <class Ad>
using LoadAnswer = std::function<void(std::unique_ptr<Ad> ad, std::optional<LoadAdError> error)>;

class InterstitialAd final : public FullScreenAd {
  public:
    static void Load(const std::string& unitId, const AdRequest& request, LoadAnswer<InterstitialAd> answer);
    void Show();
    using FullScreenAd::FullScreenAd;
};

class RewardedAd final : public FullScreenAd {
  public:
    static void Load(const std::string& unitId, const AdRequest& request, LoadAnswer<RewardedAd> answer);
    // `onReward` runs when the viewer has earned the reward.
    void Show(std::function<void(Reward)> onReward);
    using FullScreenAd::FullScreenAd;
};

class RewardedInterstitialAd final : public FullScreenAd {
  public:
    static void Load(const std::string& unitId, const AdRequest& request,
                     LoadAnswer<RewardedInterstitialAd> answer);
    void Show(std::function<void(Reward)> onReward);
    using FullScreenAd::FullScreenAd;
};

class AppOpenAd final : public FullScreenAd {
  public:
    static void Load(const std::string& unitId, const AdRequest& request, LoadAnswer<AppOpenAd> answer);
    void Show();
    using FullScreenAd::FullScreenAd;
};

// The consent service: the stored status, its update, and whether ads may be requested.
class ConsentInformation {
  public:
    static ConsentStatus GetConsentStatus();
    static bool CanRequestAds();
    // Asks the consent service about the player; answers on the main thread, with an error when it
    // could not tell.
    static void Update(const ConsentRequestParameters& parameters,
                       std::function<void(std::optional<FormError>)> done);
    // Forgets the stored status.
    static void Reset();
};

class ConsentForm {
  public:
    // Shows the form when the status says one is required; answers on the main thread when it is
    // dismissed (at once when none was needed), with an error when it could not be shown or filled.
    static void LoadAndShowConsentFormIfRequired(std::function<void(std::optional<FormError>)> done);
};

// The app's foreground and background changes.
class AppStateNotifier {
  public:
    // Returns the id Unsubscribe takes.
    static int Subscribe(std::function<void(AppState)> handler);
    static void Unsubscribe(int id);
};

}  // namespace eng::ads
