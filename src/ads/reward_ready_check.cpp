/*
 * Locks the button on every enable, then runs a named coroutine that polls the ad unit manager and
 * unlocks it once. The list built in OnEnable is what the coroutine later uses to bring the hidden
 * objects back.
 */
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
        RewardedBtn->interactable = false;
        Transform& root = RewardedBtn->transform();
        if (root.childCount() > 0) {
            heirarchy.clear();
            Collect(root, heirarchy);
            // Starts at 1 because entry 0 is the button's own object, which must stay active to
            // remain visible.
            for (size_t i = 1; i < heirarchy.size(); ++i) {
                if (heirarchy[i]) heirarchy[i]->gameObject().SetActive(false);
            }
        }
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
            if (RewardedBtn) {
                RewardedBtn->interactable = true;
                if (RewardedBtn->transform().childCount() > 0) {
                    for (auto& t : heirarchy) {
                        if (t) t->gameObject().SetActive(true);
                    }
                }
            }
            co_return;
        }
        // The first test runs without a wait. With RecheckTime 2, an ad ready after 3 seconds is
        // noticed at about 4.
        co_await WaitForSecondsRealtime{RecheckTime};
    }
}
