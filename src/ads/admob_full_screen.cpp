// Interstitials, rewarded ads and rewarded interstitials: one loaded ad per slot, reloaded after
// every close and failed show, and never two full-screen ads on the screen at once.
#include <algorithm>

#include "ads/admob_manager.h"
#include "services/analytics_events.h"
#include "services/firebase_analytics_handler.h"

using namespace eng;
namespace ev = analytics_events;

namespace {

// The app-open code keeps its own constant with this same text, so a change of wording has to be
// made in both places to keep the log consistent.
constexpr const char* kLowRam = "LowRAM so returning without destroy banner";
constexpr const char* kWaitsForConsent = "No ad request before the consent step allows it.";

std::string N(int i) {
    return std::to_string(i);
}

// Valid indexes run from 0 to size() - 1: with three slots, 0 and 2 pass while -1 and 3 fail, and
// an empty list admits none. Holds and Ready build on this test, so they can be handed an index
// straight from a caller.
template <class Ad>
bool InSlots(const std::vector<std::unique_ptr<Ad>>& slots, int index) {
    return index >= 0 && static_cast<size_t>(index) < slots.size();
}

template <class Ad>
bool Holds(const std::vector<std::unique_ptr<Ad>>& slots, int index) {
    return InSlots(slots, index) && slots[static_cast<size_t>(index)] != nullptr;
}

// The && chain keeps CanShowAd from being called on an index outside the list or on an empty slot.
// A slot can hold an ad and still not be ready, when the SDK says that ad cannot be shown.
template <class Ad>
bool Ready(const std::vector<std::unique_ptr<Ad>>& slots, int index) {
    return Holds(slots, index) && slots[static_cast<size_t>(index)]->CanShowAd();
}

// Empties a slot, destroying its ad through the SDK.
template <class Ad>
void DestroyHeld(std::vector<std::unique_ptr<Ad>>& slots, int index) {
    // There is no range check here, so the index must have passed InSlots first, as it has in the
    // load requests, load answers and destroys below. The reference is to the slot itself, so the
    // reset leaves null in the list.
    auto& held = slots[static_cast<size_t>(index)];
    if (!held) return;
    held->Destroy();
    held.reset();
}

// With no analytics handler in place the event is dropped; nothing is kept to be sent later.
void LogAdEvent(const ev::AdEvent& e) {
    if (FirebaseAnalyticsHandler::Instance)
        FirebaseAnalyticsHandler::Instance->LogFirebaseEvent(e.name, e.parameterName, e.parameterValue);
}

}  // namespace

// The Ready queries decide whether a show can go ahead, while the Loaded ones only tell whether
// the slot is filled. An ad that is held but can no longer be shown is therefore loaded but not
// ready: a retry leaves it alone, and a show request has it replaced.
bool AdmobManager::InterstitialReady(int index) const {
    return Ready(_interstitialAd, index);
}
bool AdmobManager::RewardedReady(int index) const {
    return Ready(_rewardedAd, index);
}
bool AdmobManager::RewardedInterstitialReady(int index) const {
    return Ready(_rewardedInterstitialAd, index);
}
bool AdmobManager::InterstitialLoaded(int index) const {
    return Holds(_interstitialAd, index);
}
bool AdmobManager::RewardedLoaded(int index) const {
    return Holds(_rewardedAd, index);
}
bool AdmobManager::RewardedInterstitialLoaded(int index) const {
    return Holds(_rewardedInterstitialAd, index);
}

// The app-open flag counts too, so an app-open ad on screen blocks the shows below, and an ad from
// one of these slots blocks the app-open ad.
bool AdmobManager::AnyFullScreenAdShowing() const {
    return isShowingAppopen || isShowingInterstitial || isShowingRewarded || isShowingRewardedInterstitial;
}
bool AdmobManager::AnyFullScreenAdShowing_Admob() const {
    return AnyFullScreenAdShowing();
}

// onScreenSlot_ keeps one slot number per format, set back to -1 when the ad closes. Without the
// index >= 0 test, asking about index -1 while nothing is up would compare -1 with -1 and answer
// true.
bool AdmobManager::OnScreen(Format format, int index) const {
    return index >= 0 && onScreenSlot_[static_cast<int>(format)] == index;
}

// --- loads

void AdmobManager::RequestAndLoadInterstitialAd(int index) {
    if (lowRam) return PrintStatus(kLowRam, false);
    if (_InterstitialAdUnit.empty()) return;
    // The index has to fit both lists, the unit ids and the slots, because both are read with it
    // further down and nothing here makes them equally long.
    if (index < 0 || static_cast<size_t>(index) >= InterstitialAdId.size() ||
        !InSlots(_interstitialAd, index))
        return PrintStatus("_interstitialAd " + N(index) + " is Out of bound", false);
    // This and the on-screen test come before DestroyHeld, so a request turned down by either
    // leaves the ad already held in its slot.
    if (!CanRequestAdsNow()) return PrintStatus(kWaitsForConsent, false);
    // The ad on the screen stays until it closes; its close loads the slot again.
    if (OnScreen(Format::Interstitial, index))
        return PrintStatus("Interstitial ad " + N(index) + " is on screen.", false);
    // The old ad goes before the new one is asked for, so the slot stays empty until an answer
    // comes, and a show in between finds nothing ready. Calling this for a slot with a good ad
    // throws that ad away, which is why RetryLoad looks at the slot first.
    DestroyHeld(_interstitialAd, index);
    // The answer can come after this component has been destroyed, so the callback captures a Ref
    // and tests it instead of using a bare this.
    Ref<AdmobManager> self = this;
    ads::InterstitialAd::Load(
        InterstitialAdId[static_cast<size_t>(index)], CreateAdRequest(),
        [self, index](std::unique_ptr<ads::InterstitialAd> ad, std::optional<ads::LoadAdError> error) {
            if (self) self->OnInterstitialLoaded(index, std::move(ad), error);
        });
}

// Follows the same steps as the interstitial request, but an empty unit list is logged here
// instead of being passed over silently.
void AdmobManager::RequestAndLoadRewardedAd(int index) {
    if (lowRam) return PrintStatus(kLowRam, false);
    if (_RewardedAdUnit.empty()) return PrintStatus("_RewardedAdUnit is Null", false);
    if (index < 0 || static_cast<size_t>(index) >= RewardedAdId.size() || !InSlots(_rewardedAd, index))
        return PrintStatus("Rewarded Ad " + N(index) + " is Out of bound", false);
    if (!CanRequestAdsNow()) return PrintStatus(kWaitsForConsent, false);
    if (OnScreen(Format::Rewarded, index))
        return PrintStatus("Rewarded ad " + N(index) + " is on screen.", false);
    DestroyHeld(_rewardedAd, index);
    Ref<AdmobManager> self = this;
    ads::RewardedAd::Load(
        RewardedAdId[static_cast<size_t>(index)], CreateAdRequest(),
        [self, index](std::unique_ptr<ads::RewardedAd> ad, std::optional<ads::LoadAdError> error) {
            if (self) self->OnRewardedLoaded(index, std::move(ad), error);
        });
}

void AdmobManager::RequestAndLoadRewarded_InterstitalAd(int index) {
    if (lowRam) return PrintStatus(kLowRam, false);
    if (_RewardedInterstitalAdUnit.empty()) return PrintStatus("_RewardedInterstitalAdUnit is Null", false);
    // Unlike in the other two requests, an index out of range leaves no line in the log.
    if (index < 0 || static_cast<size_t>(index) >= RewardedInterstitialAdId.size() ||
        !InSlots(_rewardedInterstitialAd, index))
        return;
    if (!CanRequestAdsNow()) return PrintStatus(kWaitsForConsent, false);
    if (OnScreen(Format::RewardedInterstitial, index))
        return PrintStatus("Rewarded interstitial ad " + N(index) + " is on screen.", false);
    DestroyHeld(_rewardedInterstitialAd, index);
    Ref<AdmobManager> self = this;
    ads::RewardedInterstitialAd::Load(RewardedInterstitialAdId[static_cast<size_t>(index)], CreateAdRequest(),
                                      [self, index](std::unique_ptr<ads::RewardedInterstitialAd> ad,
                                                    std::optional<ads::LoadAdError> error) {
                                          if (self)
                                              self->OnRewardedInterstitialLoaded(index, std::move(ad), error);
                                      });
}

// --- load answers. A slot that already holds an ad (two requests were out for it) keeps the
// newest; the older one is destroyed through the SDK rather than left to leak.

void AdmobManager::OnInterstitialLoaded(int index, std::unique_ptr<ads::InterstitialAd> ad,
                                        const std::optional<ads::LoadAdError>& error) {
    // The number of the format doubles as the kind under which failures and pending retries are
    // counted, and RetryLoad switches on it to find the right request.
    const int kind = static_cast<int>(Format::Interstitial);
    if (error) {
        PrintStatus("Interstitial ad " + N(index) + " failed to load an ad with error : " + error->ToString(),
                    false);
        return RetryLater(kind, index);
    }
    if (!ad) {
        PrintStatus("Unexpected error: Interstitial ad  " + N(index) +
                        " load event fired with null ad and null error.",
                    false);
        return RetryLater(kind, index);
    }
    // Reported before the slot is looked at: the load itself worked, even if the ad turns out to
    // have no place and is destroyed on the next step.
    LoadWorked(kind, index);
    // Out of the slots, or an answer to a load that was out before the slot's ad went on screen:
    // the ad on screen keeps the slot.
    if (!InSlots(_interstitialAd, index) || OnScreen(Format::Interstitial, index)) return ad->Destroy();
    DestroyHeld(_interstitialAd, index);
    // Handlers go on before the move below, since the move leaves ad null and *ad could no longer
    // be used. Each ad gets its handlers once, here, where it enters its slot.
    RegisterFullScreenHandlers(*ad, Format::Interstitial, index);
    _interstitialAd[static_cast<size_t>(index)] = std::move(ad);
}

void AdmobManager::OnRewardedLoaded(int index, std::unique_ptr<ads::RewardedAd> ad,
                                    const std::optional<ads::LoadAdError>& error) {
    const int kind = static_cast<int>(Format::Rewarded);
    if (error) {
        PrintStatus("Rewarded ad failed to load an ad with error : " + error->ToString(), false);
        // A failed answer does not touch the slot, so an ad that another request has put there
        // meanwhile stays.
        return RetryLater(kind, index);
    }
    if (!ad) {
        PrintStatus("Unexpected error: Rewarded load event fired with null ad and null error.", false);
        return RetryLater(kind, index);
    }
    LoadWorked(kind, index);
    // InSlots is tested first, so DestroyHeld and the final store can index the list without a
    // check of their own.
    if (!InSlots(_rewardedAd, index) || OnScreen(Format::Rewarded, index)) return ad->Destroy();
    DestroyHeld(_rewardedAd, index);
    RegisterFullScreenHandlers(*ad, Format::Rewarded, index);
    _rewardedAd[static_cast<size_t>(index)] = std::move(ad);
}

void AdmobManager::OnRewardedInterstitialLoaded(int index, std::unique_ptr<ads::RewardedInterstitialAd> ad,
                                                const std::optional<ads::LoadAdError>& error) {
    const int kind = static_cast<int>(Format::RewardedInterstitial);
    if (error) {
        PrintStatus("RewardedInterstital ad failed to load with error: " + error->message, false);
        return RetryLater(kind, index);
    }
    if (!ad) {
        PrintStatus("RewardedInterstital ad failed to load.", false);
        return RetryLater(kind, index);
    }
    LoadWorked(kind, index);
    // The slot's ad is on screen and its events are still to come, so the newcomer is the one to
    // go; replacing the held one would destroy an ad the player is looking at.
    if (!InSlots(_rewardedInterstitialAd, index) || OnScreen(Format::RewardedInterstitial, index))
        return ad->Destroy();
    DestroyHeld(_rewardedInterstitialAd, index);
    RegisterFullScreenHandlers(*ad, Format::RewardedInterstitial, index);
    _rewardedInterstitialAd[static_cast<size_t>(index)] = std::move(ad);
}

// --- retries of failed loads

double AdmobManager::RetryWait(int failures) {
    // The wait doubles with each failure after the first: one failure gives the first wait, two
    // give twice that, three four times and four eight times, until the longest wait caps it. A
    // count of 0 would also give the first wait. The loop stops as soon as the cap is reached, so
    // a long run of failures costs no extra turns.
    double wait = kFirstRetrySeconds;
    for (int i = 1; i < failures && wait < kLongestRetrySeconds; ++i)
        wait *= 2;
    return std::min(wait, kLongestRetrySeconds);
}

void AdmobManager::RetryLater(int kind, int index) {
    const std::pair<int, int> key{kind, index};
    // A key not seen before starts at 0, so the first failure counts as 1. The count goes up even
    // when a retry is already waiting: if two answers fail for slot 0, the first starts a routine
    // with the wait for one failure and the second only raises the count to 2, so a later retry
    // waits longer.
    const int failures = ++loadFailures_[key];
    // One retry waits per slot, however many answers fail meanwhile.
    if (!retryPending_.insert(key).second) return;
    StartCoroutine(RetryLoad(kind, index, RetryWait(failures)), "RetryLoad");
}

Routine AdmobManager::RetryLoad(int kind, int index, double wait) {
    co_await WaitForSecondsRealtime{wait};
    // An ad of the format on the screen: ask once it has gone.
    auto onScreen = [this, kind] {
        return kind == kAppOpenKind ? isShowingAppopen : onScreenSlot_[kind] >= 0;
    };
    while (onScreen())
        co_await WaitForSecondsRealtime{1};
    // The key is removed before the request goes out. Were it still there when that request
    // failed, RetryLater would take a retry to be waiting already and start none, and the retries
    // for this slot would end.
    retryPending_.erase({kind, index});
    switch (kind) {
        case static_cast<int>(Format::Interstitial):
            // Another request may have filled the slot during the wait. Asking again would destroy
            // that ad, since a request empties the slot first.
            if (!InterstitialLoaded(index)) RequestAndLoadInterstitialAd(index);
            break;
        case static_cast<int>(Format::Rewarded):
            if (!RewardedLoaded(index)) RequestAndLoadRewardedAd(index);
            break;
        case static_cast<int>(Format::RewardedInterstitial):
            if (!RewardedInterstitialLoaded(index)) RequestAndLoadRewarded_InterstitalAd(index);
            break;
        case kAppOpenKind:
            if (!_appOpenAd) LoadAppOpenAd();
            break;
        default:
            break;
    }
}

// --- events of a loaded ad

void AdmobManager::RegisterFullScreenHandlers(ads::FullScreenAd& ad, Format format, int index) {
    // Closed and failed both lead to OnFullScreenClosed, told apart by whether an error is passed,
    // so a failed show gets the same clearing and reloading as a normal close. Format and index
    // are captured by value and stay with the ad for its whole life.
    Ref<AdmobManager> self = this;
    ad.OnAdPaid += [self, format, index](std::optional<ads::AdValue> value) {
        if (self) self->OnFullScreenPaid(format, index, value);
    };
    ad.OnAdFullScreenContentOpened += [self, format] {
        if (self) self->OnFullScreenOpened(format);
    };
    ad.OnAdFullScreenContentClosed += [self, format, index] {
        if (self) self->OnFullScreenClosed(format, index, nullptr);
    };
    ad.OnAdFullScreenContentFailed += [self, format, index](const ads::AdError& error) {
        if (self) self->OnFullScreenClosed(format, index, &error);
    };
}

void AdmobManager::OnFullScreenPaid(Format format, int index, const std::optional<ads::AdValue>& value) {
    if (!value) return PrintStatus(ev::kAdValueMissing, false);
    const auto i = static_cast<size_t>(index);
    // An index past the end of the id list gives an empty id, so the payment is still reported,
    // only without its unit.
    auto id = [i](const std::vector<std::string>& ids) { return i < ids.size() ? ids[i] : std::string(); };
    switch (format) {
        case Format::Interstitial:
            LogAdEvent(ev::InterstitialPaid(value->currencyCode, value->valueMicros, id(InterstitialAdId)));
            break;
        case Format::Rewarded:
            LogAdEvent(ev::RewardedPaid(value->currencyCode, value->valueMicros, id(RewardedAdId)));
            break;
        case Format::RewardedInterstitial:
            LogAdEvent(ev::RewardedInterstitialPaid(value->currencyCode, value->valueMicros,
                                                    id(RewardedInterstitialAdId)));
            break;
    }
}

// The show methods set these flags as well. They are plain bools and not counts, so one close
// clears a flag however often it was set. No index is needed, because the flags are kept per
// format.
void AdmobManager::OnFullScreenOpened(Format format) {
    switch (format) {
        case Format::Interstitial:
            isShowingInterstitial = true;
            break;
        case Format::Rewarded:
            isShowingRewarded = true;
            PrintStatus("Rewarded ad full screen content opened.", false);
            break;
        case Format::RewardedInterstitial:
            isShowingRewardedInterstitial = true;
            PrintStatus("Rewarded interstitial ad full screen content opened.", false);
            break;
    }
}

// Closed, or failed to show (with `error`): the flag clears, the banners come back and the slot
// is loaded again.
void AdmobManager::OnFullScreenClosed(Format format, int index, const ads::AdError* error) {
    // The text is taken now because the reload below destroys the ad that raised this event, and
    // the error may not outlast it. After the reload the pointer is only tested for null, never
    // read through.
    const std::string why = error ? error->ToString() : std::string();
    // Has to come before the reload: with the slot still marked as on screen, the request would
    // log that and return without loading. The test keeps a close for one slot from wiping the
    // mark of another.
    if (OnScreen(format, index)) onScreenSlot_[static_cast<int>(format)] = -1;
    switch (format) {
        case Format::Interstitial:
            // The flag is cleared before the event is raised, so a listener that asks
            // AnyFullScreenAdShowing no longer gets a yes on account of this ad.
            isShowingInterstitial = false;
            FullScreenAd_Closed.Raise();
            // The slot still holds the ad that has just been shown; the request destroys it and
            // asks for its successor.
            RequestAndLoadInterstitialAd(index);
            if (error)
                PrintStatus(
                    "Interstitial ad " + N(index) + " failed to open full screen content with error : " + why,
                    false);
            else
                PrintStatus("Interstitial ad " + N(index) + " full screen content closed. ", false);
            break;
        case Format::Rewarded:
            isShowingRewarded = false;
            FullScreenAd_Closed.Raise();
            RequestAndLoadRewardedAd(index);
            if (error)
                PrintStatus("Rewarded ad failed to open full screen content with error : " + why, false);
            else
                PrintStatus("Rewarded ad full screen content closed.", false);
            break;
        case Format::RewardedInterstitial:
            isShowingRewardedInterstitial = false;
            FullScreenAd_Closed.Raise();
            RequestAndLoadRewarded_InterstitalAd(index);
            if (error)
                PrintStatus("Rewarded interstitial ad failed to open full screen content with error : " + why,
                            false);
            else
                PrintStatus("Rewarded interstitial ad full screen content closed.", false);
            break;
    }
}

// --- shows

void AdmobManager::ShowInterstitialAd(int index) {
    if (lowRam) return PrintStatus(kLowRam, false);
    if (_InterstitialAdUnit.empty()) return PrintStatus("_InterstitialAdUnit is Null", false);
    // One full-screen ad at a time, whatever the format. The call is turned down, not queued, so
    // nothing comes up by itself when the other ad closes.
    if (AnyFullScreenAdShowing()) return PrintStatus("AnyFullScreenAdShowing == true", false);
    if (!InSlots(_interstitialAd, index))
        return PrintStatus("Interstitial Ad " + N(index) + " is Out of bound", false);
    if (InterstitialReady(index)) {
        _interstitialAd[static_cast<size_t>(index)]->Show();
        isShowingInterstitial = true;
        // While this mark stands, requests, late load answers and destroys for the slot leave its
        // ad alone.
        onScreenSlot_[static_cast<int>(Format::Interstitial)] = index;
        FullScreenAd_Shown.Raise();
        return;
    }
    // Covers an empty slot as well as a held ad that can no longer be shown, which the request
    // destroys. The new ad is not shown when it arrives; that takes another call.
    RequestAndLoadInterstitialAd(index);
    PrintStatus("Interstitial ad " + N(index) + " is not ready yet.", false);
}

// _failed runs for an index outside the slots or an ad that is not ready; the returns before that
// call neither action. Either action may be empty, so both are tested before use.
void AdmobManager::ShowRewardedAd(int index, Action _reward, Action _failed) {
    if (lowRam) return PrintStatus(kLowRam, false);
    if (_RewardedAdUnit.empty()) return PrintStatus("_RewardedAdUnit is Null", false);
    if (AnyFullScreenAdShowing()) return PrintStatus("AnyFullScreenAdShowing == true", false);
    if (!InSlots(_rewardedAd, index)) {
        if (_failed) _failed();
        return;
    }
    if (RewardedReady(index)) {
        // The only place the reward runs: when the SDK says the player earned it.
        _rewardedAd[static_cast<size_t>(index)]->Show([_reward](ads::Reward) {
            // The action is captured by copy, because the reward can be earned long after
            // ShowRewardedAd has returned and its parameters are gone.
            if (_reward) _reward();
        });
        isShowingRewarded = true;
        onScreenSlot_[static_cast<int>(Format::Rewarded)] = index;
        FullScreenAd_Shown.Raise();
        return;
    }
    // The caller hears of the failure first, then the slot is asked to load, so that a later try
    // may find an ad ready.
    if (_failed) _failed();
    RequestAndLoadRewardedAd(index);
}

void AdmobManager::ShowRewardedInterstitalAd(int index, Action _reward, Action _failed) {
    if (lowRam) return PrintStatus(kLowRam, false);
    if (_RewardedInterstitalAdUnit.empty()) return PrintStatus("_RewardedInterstitalAdUnit is Null", false);
    if (AnyFullScreenAdShowing()) return PrintStatus("AnyFullScreenAdShowing == true", false);
    if (!InSlots(_rewardedInterstitialAd, index)) {
        if (_failed) _failed();
        RequestAndLoadRewarded_InterstitalAd(index);
        PrintStatus("Rewarded_Interstitalad is not ready yet, failed.", false);
        return;
    }
    if (RewardedInterstitialReady(index)) {
        const auto i = static_cast<size_t>(index);
        _rewardedInterstitialAd[i]->Show([_reward](ads::Reward) {
            if (_reward) _reward();
        });
        isShowingRewardedInterstitial = true;
        onScreenSlot_[static_cast<int>(Format::RewardedInterstitial)] = index;
        FullScreenAd_Shown.Raise();
        // This format also logs the show itself, not just the payment. The id falls back to an
        // empty string when the id list is shorter than the slot list.
        LogAdEvent(ev::RewardedInterstitialShow(
            i < RewardedInterstitialAdId.size() ? RewardedInterstitialAdId[i] : ""));
        return;
    }
    if (_failed) _failed();
    RequestAndLoadRewarded_InterstitalAd(index);
}

// --- destroys

void AdmobManager::DestroyInterstitialAd(int index) {
    if (lowRam) return PrintStatus(kLowRam, false);
    if (_InterstitialAdUnit.empty()) return PrintStatus("_InterstitialAdUnit is Null", false);
    // An ad on screen is left alone; its close destroys it through the reload. Nothing is
    // requested here, so the slot stays empty until a later request or show, or until the answer
    // to a load already under way fills it.
    if (!InSlots(_interstitialAd, index) || OnScreen(Format::Interstitial, index)) return;
    DestroyHeld(_interstitialAd, index);
}

void AdmobManager::DestroyRewardedlAd(int index) {
    if (lowRam) return PrintStatus(kLowRam, false);
    if (_RewardedAdUnit.empty()) return PrintStatus("_RewardedAdUnit is Null", false);
    // InSlots comes first here too, which guarantees DestroyHeld a valid index. An empty slot
    // passes both tests and DestroyHeld then does nothing, so destroying twice has no further
    // effect.
    if (!InSlots(_rewardedAd, index) || OnScreen(Format::Rewarded, index)) return;
    DestroyHeld(_rewardedAd, index);
}

void AdmobManager::DestroyRewarded_InterstitalAd(int index) {
    if (lowRam) return PrintStatus(kLowRam, false);
    if (_RewardedInterstitalAdUnit.empty()) return PrintStatus("_RewardedInterstitalAdUnit is Null", false);
    if (!InSlots(_rewardedInterstitialAd, index) || OnScreen(Format::RewardedInterstitial, index)) return;
    DestroyHeld(_rewardedInterstitialAd, index);
}
