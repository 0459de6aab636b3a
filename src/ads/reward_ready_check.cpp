#include "ads/reward_ready_check.h"

#include "ads/ads_controller.h"

using namespace eng;

void RewardReadyCheck::Describe(TypeBuilder<RewardReadyCheck>& t) {
    t.field("RewardedBtn", &RewardReadyCheck::RewardedBtn)
        .field("RecheckTime", &RewardReadyCheck::RecheckTime)
        .field("heirarchy", &RewardReadyCheck::heirarchy)
        .op("CheckIfRewardReady", &RewardReadyCheck::CheckIfRewardReady);
}

namespace {

// Parent before children: a button with children A (holding A1) and B gives button, A, A1, B.
void Collect(Transform& t, std::vector<Ref<Transform>>& out) {
    out.emplace_back(&t);
    for (Transform* child : t.children())
        Collect(*child, out);
}

// A missing facade or manager counts as not ready, so polling simply goes on.
bool RewardedReady() {
    if (!AdsController::Instance) return false;
    const Ref<AdmobManager>& m = AdsController::Instance->_admobManager;
    return m && m->RewardedReady(0);
}

}  // namespace

void RewardReadyCheck::Awake() {
    if (!RewardedBtn) RewardedBtn = GetComponent<Button>();
}

void RewardReadyCheck::OnEnable() {
    if (RewardedBtn) {
        // Held back until an ad is ready, but still itself: its label and badge stay, and the
        // interface greys a button that cannot be pressed, so it reads as "not yet", not as broken.
        RewardedBtn->interactable = false;
        heirarchy.clear();
        Collect(RewardedBtn->transform(), heirarchy);
    }
    StartCoroutine("CheckIfRewardReady");
}

void RewardReadyCheck::OnDisable() {
    // Ends a poll still waiting, so that the next enable does not leave two loops running.
    StopCoroutine("CheckIfRewardReady");
}

Routine RewardReadyCheck::CheckIfRewardReady() {
    for (;;) {
        if (RewardedReady()) {
            if (RewardedBtn) RewardedBtn->interactable = true;
            co_return;
        }
        co_await WaitForSecondsRealtime{RecheckTime};
    }
}
