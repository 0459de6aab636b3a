// The loading countdown overlay: a panel counts whole seconds down in real time (so a paused game
// does not stop it), optionally with the game paused, while the awaited ad loads; at zero the panel
// goes and the ad is asked for through the facade's normal show logic.
#include <cmath>

#include "ads/ads_controller.h"
#include "core/ads_hooks.h"
#include "platform/engine/time.h"

using namespace eng;

Routine AdsController::Countdown_Admob(int index) {
    co_await RunCountdown(Countdown::AdmobInterstitial, index, {}, {});
}

Routine AdsController::Countdown_Admob(int index, Action _reward, Action _failed) {
    co_await RunCountdown(Countdown::AdmobRewarded, index, std::move(_reward), std::move(_failed));
}

Routine AdsController::Countdown_Admob_RewardedInterstitial(int index, Action _reward, Action _failed) {
    co_await RunCountdown(Countdown::AdmobRewardedInterstitial, index, std::move(_reward),
                          std::move(_failed));
}

Routine AdsController::CountdownInterstitial_All() {
    co_await RunCountdown(Countdown::AllInterstitial, 0, {}, {});
}

Routine AdsController::CountdownRewarded_All(Action _reward, Action _failed) {
    co_await RunCountdown(Countdown::AllRewarded, 0, std::move(_reward), std::move(_failed));
}

Routine AdsController::CountdownRewardedInterstitial_All(Action _reward, Action _failed) {
    co_await RunCountdown(Countdown::AllRewardedInterstitial, 0, std::move(_reward), std::move(_failed));
}

Routine AdsController::Countdown_PavoAds(int index) {
    co_await RunCountdown(Countdown::PavoAds, index, {}, {});
}

Routine AdsController::Countdown_PavoAds(int index, Action _reward, Action _failed) {
    co_await RunCountdown(Countdown::PavoAds, index, std::move(_reward), std::move(_failed));
}

namespace {

std::string WholeSeconds(float seconds) {
    return std::to_string(std::lround(seconds));
}

}  // namespace

Routine AdsController::RunCountdown(Countdown kind, int index, Action _reward, Action _failed) {
    const core::FullScreenFlow flow;
    _loadingAdStuff& s = _LoadingAdStuff;

    if (s._Timer_Panel) s._Timer_Panel->SetActive(true);
    if (s._BackGround) s._BackGround->SetActive(s.ShowBackground);
    CountdownTimeStart(s.PauseTimeScale);
    CountdownLoads(kind, index);
    float remaining = static_cast<float>(s._CountdownTime);

    while (remaining > 0) {
        if (s._CountdownDisplay) s._CountdownDisplay->text = WholeSeconds(remaining);
        co_await WaitForSecondsRealtime{1};
        if (s.ShowWhenLoaded && CountdownLoaded(kind, index))
            remaining = 0;
        else
            remaining -= 1;
    }

    if (s._CountdownDisplay) s._CountdownDisplay->text = "0";
    if (s._Timer_Panel) s._Timer_Panel->SetActive(false);
    CountdownTimeEnd();
    CountdownEnd(kind, index, std::move(_reward), std::move(_failed));
}

// A countdown pauses the game only when asked to and never un-freezes it: a game paused or failed
// before the count stays so after it, and a failure or pause during the count outlasts it.
void AdsController::CountdownTimeStart(bool pause) {
    // The game's own scale: what it was before the first of the running countdowns, or what the
    // game set since a countdown last did.
    if (countdownsRunning_ == 0 || Time::timeScaleSets() != countdownScaleSets_)
        gameTimeScale_ = Time::timeScale();
    ++countdownsRunning_;
    if (pause) Time::setTimeScale(0);
    countdownScaleSets_ = Time::timeScaleSets();
}

void AdsController::CountdownTimeEnd() {
    if (Time::timeScaleSets() != countdownScaleSets_) gameTimeScale_ = Time::timeScale();
    if (countdownsRunning_ > 0) --countdownsRunning_;
    Time::setTimeScale(gameTimeScale_);
    countdownScaleSets_ = Time::timeScaleSets();
}

void AdsController::CountdownLoads(Countdown kind, int index) {
    if (!_admobManager) return;
    AdmobManager& m = *_admobManager;
    auto idOf = [index](const std::vector<std::string>& ids) {
        return index >= 0 && static_cast<size_t>(index) < ids.size() ? ids[static_cast<size_t>(index)]
                                                                     : std::string();
    };
    switch (kind) {
        case Countdown::AdmobInterstitial:
            if (!m.InterstitialLoaded(index)) m.RequestAndLoadInterstitialAd(index);
            break;
        case Countdown::AdmobRewarded:
            if (!idOf(m.RewardedAdId).empty() && !m.RewardedLoaded(index))
                m.RequestAndLoadRewardedAd(index);
            else if (!idOf(m.RewardedInterstitialAdId).empty() && !m.RewardedInterstitialLoaded(index))
                m.RequestAndLoadRewarded_InterstitalAd(index);
            break;
        case Countdown::AdmobRewardedInterstitial:
            if (!idOf(m.RewardedInterstitialAdId).empty() && !m.RewardedInterstitialLoaded(index))
                m.RequestAndLoadRewarded_InterstitalAd(index);
            break;
        case Countdown::AllInterstitial:
            if (!m.InterstitialLoaded(0)) m.RequestAndLoadInterstitialAd(0);
            break;
        case Countdown::AllRewarded:
            if (!m.RewardedLoaded(0)) m.RequestAndLoadRewardedAd(0);
            if (!m.RewardedInterstitialLoaded(0)) m.RequestAndLoadRewarded_InterstitalAd(0);
            break;
        case Countdown::AllRewardedInterstitial:
            if (!m.RewardedInterstitialLoaded(0)) m.RequestAndLoadRewarded_InterstitalAd(0);
            break;
        case Countdown::PavoAds:
            break;
    }
}

// The early end looks for a loaded ad only; the show at the end applies the full ready test.
bool AdsController::CountdownLoaded(Countdown kind, int index) const {
    if (!_admobManager) return false;
    const AdmobManager& m = *_admobManager;
    switch (kind) {
        case Countdown::AdmobInterstitial:
            return m.InterstitialLoaded(index);
        case Countdown::AdmobRewarded:
            return m.RewardedLoaded(index) || m.RewardedInterstitialLoaded(index);
        case Countdown::AdmobRewardedInterstitial:
            return m.RewardedInterstitialLoaded(index);
        case Countdown::AllInterstitial:
            return m.InterstitialLoaded(0);
        case Countdown::AllRewarded:
            return m.RewardedLoaded(0) || m.RewardedInterstitialLoaded(0);
        case Countdown::AllRewardedInterstitial:
            return m.RewardedInterstitialLoaded(0);
        case Countdown::PavoAds:
            return false;
    }
    return false;
}

void AdsController::CountdownEnd(Countdown kind, int index, Action _reward, Action _failed) {
    switch (kind) {
        case Countdown::AdmobInterstitial:
            if (_admobManager && _admobManager->InterstitialReady(index))
                _admobManager->ShowInterstitialAd(index);
            break;
        case Countdown::AdmobRewarded:
        // The rewarded show logic, which falls back to a ready rewarded interstitial.
        case Countdown::AdmobRewardedInterstitial:
            ShowRewardedAd_Admob(index, std::move(_reward), std::move(_failed));
            break;
        case Countdown::AllInterstitial:
            ShowInterstitialAd_All();
            break;
        case Countdown::AllRewarded:
            ShowRewardedAd_All(std::move(_reward), std::move(_failed));
            break;
        case Countdown::AllRewardedInterstitial:
            ShowRewardedInterstitialAd_All(std::move(_reward), std::move(_failed));
            break;
        case Countdown::PavoAds:
            break;
    }
}
