/*
 * Forwards the game's ad calls to the one AdNetwork instance, which does the loading, showing and
 * bookkeeping. A banner or full-screen object is a thin handle on a shared core that the network
 * also receives, and its public event members are references into that core, so handlers added
 * through the handle land where the network can raise them. A full-screen ad begins as a core
 * delivered to a load answer and is wrapped there in its format's class. Where code here touches
 * the network's fields or a banner's changing flags directly, it takes the network's mutex first.
 */
#include "platform/ads_sdk/mobile_ads.h"

namespace eng::ads {

namespace {
AdNetwork& Net() {
    return AdNetwork::Get();
}
}  // namespace

// --- MobileAds

void MobileAds::Initialize(std::function<void(std::optional<InitializationStatus>)> done) {
    Net().Initialize(std::move(done));
}

void MobileAds::SetRaiseAdEventsOnMainThread(bool on) {
    std::lock_guard lock(Net().mutex_);
    Net().eventsOnMainThread_ = on;
}

void MobileAds::SetiOSAppPauseOnBackground(bool on) {
    std::lock_guard lock(Net().mutex_);
    Net().iosPause_ = on;
}

void MobileAds::SetRequestConfiguration(const RequestConfiguration& configuration) {
    Net().SetRequestConfiguration(configuration);
}

RequestConfiguration MobileAds::GetRequestConfiguration() {
    std::lock_guard lock(Net().mutex_);
    // The returned copy is made before the lock is released, so a concurrent change can't be seen
    // half done.
    return Net().requestConfiguration_;
}

// --- BannerView

BannerView::BannerView(const std::string& unitId, AdSize size, AdPosition position)
    : core_(Net().CreateBanner(unitId, size, position)),
      OnBannerAdLoaded(core_->loadedEvent),
      OnBannerAdLoadFailed(core_->loadFailed),
      OnAdPaid(core_->paid) {}

BannerView::~BannerView() {
    // The body runs before core_ is released, so the network still gets a live core. Explicitly
    // destroyed banners pass through here too.
    Net().DroppedBanner(*core_);
}

void BannerView::LoadAd(const AdRequest& request) {
    Net().LoadBanner(core_, request);
}

void BannerView::Show() {
    std::lock_guard lock(Net().mutex_);
    // Once destroyed, a banner can't be made visible again. Hide needs no such test, because
    // clearing the flag changes nothing for a destroyed one.
    if (!core_->destroyed) core_->visible = true;
}

void BannerView::Hide() {
    std::lock_guard lock(Net().mutex_);
    core_->visible = false;
}

void BannerView::Destroy() {
    Net().DestroyBanner(*core_);
}

std::optional<ResponseInfo> BannerView::GetResponseInfo() const {
    std::lock_guard lock(Net().mutex_);
    return core_->response;
}

float BannerView::GetHeightInPixels() const {
    return static_cast<float>(core_->heightPx);
}
float BannerView::GetWidthInPixels() const {
    return static_cast<float>(core_->widthPx);
}
AdSize BannerView::size() const {
    return core_->size;
}
AdPosition BannerView::position() const {
    return core_->position;
}
const std::string& BannerView::unitId() const {
    return core_->unitId;
}
uint64_t BannerView::id() const {
    return core_->id;
}

bool BannerView::visible() const {
    std::lock_guard lock(Net().mutex_);
    return core_->visible;
}

bool BannerView::loaded() const {
    std::lock_guard lock(Net().mutex_);
    return core_->loaded;
}

// --- full-screen ads

FullScreenAd::FullScreenAd(std::shared_ptr<detail::FullScreenCore> core)
    : core_(std::move(core)),
      OnAdPaid(core_->paid),
      OnAdFullScreenContentOpened(core_->opened),
      OnAdFullScreenContentClosed(core_->closed),
      OnAdFullScreenContentFailed(core_->failedToShow) {}

FullScreenAd::~FullScreenAd() {
    // Called whether or not Destroy ran before, so telling a dropped ad from a destroyed one is
    // left to the network.
    Net().DroppedFullScreen(*core_);
}

bool FullScreenAd::CanShowAd() const {
    return Net().CanShow(*core_);
}

void FullScreenAd::Destroy() {
    Net().DestroyFullScreen(*core_);
}

ResponseInfo FullScreenAd::GetResponseInfo() const {
    return {core_->responseId, "SimulatedNetwork"};
}

void FullScreenAd::ShowWith(std::function<void(Reward)> onReward) {
    // The network gets the shared pointer, not a plain reference as in CanShow, so it can keep the
    // core alive if the handle is freed during the show.
    Net().ShowFullScreen(core_, std::move(onReward));
}

// The template body lives here and not in the header, so a new format's Load has to be defined in
// this source to get its instantiation.
template <class Ad>
void FullScreenAd::LoadFormat(AdFormat format, const std::string& unitId, const AdRequest& request,
                              LoadAnswer<Ad> answer) {
    Net().LoadFullScreen(format, unitId, request,
                         [answer = std::move(answer)](std::shared_ptr<detail::FullScreenCore> core,
                                                      std::optional<LoadAdError> error) {
                             std::unique_ptr<Ad> ad;
                             // Without a core the ad stays null. The error is passed on as it
                             // came, so an answer with neither ad nor error reaches the caller
                             // unchanged.
                             if (core) ad = std::make_unique<Ad>(std::move(core));
                             // Calling an empty std::function would throw, hence the test. With no
                             // answer to take it, a loaded ad is freed when this lambda ends and
                             // is reported through DroppedFullScreen.
                             if (answer) answer(std::move(ad), std::move(error));
                         });
}

void InterstitialAd::Load(const std::string& unitId, const AdRequest& request,
                          LoadAnswer<InterstitialAd> answer) {
    LoadFormat<InterstitialAd>(AdFormat::Interstitial, unitId, request, std::move(answer));
}
void InterstitialAd::Show() {
    // This format has no reward, so the network gets an empty callback.
    ShowWith({});
}

void RewardedAd::Load(const std::string& unitId, const AdRequest& request, LoadAnswer<RewardedAd> answer) {
    LoadFormat<RewardedAd>(AdFormat::Rewarded, unitId, request, std::move(answer));
}
void RewardedAd::Show(std::function<void(Reward)> onReward) {
    ShowWith(std::move(onReward));
}

void RewardedInterstitialAd::Load(const std::string& unitId, const AdRequest& request,
                                  LoadAnswer<RewardedInterstitialAd> answer) {
    LoadFormat<RewardedInterstitialAd>(AdFormat::RewardedInterstitial, unitId, request, std::move(answer));
}
void RewardedInterstitialAd::Show(std::function<void(Reward)> onReward) {
    ShowWith(std::move(onReward));
}

void AppOpenAd::Load(const std::string& unitId, const AdRequest& request, LoadAnswer<AppOpenAd> answer) {
    LoadFormat<AppOpenAd>(AdFormat::AppOpen, unitId, request, std::move(answer));
}
void AppOpenAd::Show() {
    ShowWith({});
}

// --- consent

ConsentStatus ConsentInformation::GetConsentStatus() {
    std::lock_guard lock(Net().mutex_);
    return Net().consentStatus_;
}

bool ConsentInformation::CanRequestAds() {
    // The status is read once, so both comparisons judge the same value even if an update arrives
    // in between.
    const ConsentStatus s = GetConsentStatus();
    return s == ConsentStatus::NotRequired || s == ConsentStatus::Obtained;
}

void ConsentInformation::Update(const ConsentRequestParameters& parameters,
                                std::function<void(std::optional<FormError>)> done) {
    Net().UpdateConsent(parameters, std::move(done));
}

void ConsentInformation::Reset() {
    // Unknown is not among the statuses CanRequestAds accepts, so ads are refused again until a
    // new status is stored.
    Net().StoreConsentStatus(ConsentStatus::Unknown);
}

void ConsentForm::LoadAndShowConsentFormIfRequired(std::function<void(std::optional<FormError>)> done) {
    Net().ShowConsentFormIfRequired(std::move(done));
}

// --- app state

int AppStateNotifier::Subscribe(std::function<void(AppState)> handler) {
    return Net().SubscribeAppState(std::move(handler));
}

void AppStateNotifier::Unsubscribe(int id) {
    Net().UnsubscribeAppState(id);
}

}  // namespace eng::ads
