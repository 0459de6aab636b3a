/*
 * Turns a vehicle's physics contacts into game events: lives lost, a level failed or completed, a
 * trailer hitched, wood loaded. Contacts and trigger zones are told apart by the tag of the object
 * touched, and the longer reactions run as coroutines or as named calls invoked later. The
 * hitching and wood zones hide the driving view and start a cut scene, and Truck_On and Woods_On
 * bring the vehicle and the view back. Game_Manager supplies the selected vehicle and scene
 * objects, while GP_Manager receives the outcome. Contacts of a towed trailer are passed up to the
 * same handling.
 */
#include "level/vehicle_collision.h"

#include "level/game_manager.h"
#include "level/gp_manager.h"
#include "level/vehicle_feedback.h"
#include "platform/device/log.h"
#include "platform/engine/engine.h"
#include "platform/media/animator.h"
#include "platform/media/renderer.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

using namespace eng;

Ref<Vehicle_collision> Vehicle_collision::ins;

void Vehicle_collision::Describe(TypeBuilder<Vehicle_collision>& t) {
    t.classField("ins", &Vehicle_collision::ins);
    t.field("Trailer", &Vehicle_collision::Trailer)
        .field("trailer_model", &Vehicle_collision::trailer_model)
        .field("woods_lvl2", &Vehicle_collision::woods_lvl2)
        .field("maxLives", &Vehicle_collision::maxLives)
        .field("currentLives", &Vehicle_collision::currentLives)
        .field("collisionSound", &Vehicle_collision::collisionSound)
        .field("CompleteSound", &Vehicle_collision::CompleteSound)
        .field("FailSound", &Vehicle_collision::FailSound)
        .field("audioSource", &Vehicle_collision::audioSource)
        .op("ReduceLife", &Vehicle_collision::ReduceLife)
        .op("UpdateLifeUI", &Vehicle_collision::UpdateLifeUI)
        .op("PlayCollisionSound", &Vehicle_collision::PlayCollisionSound)
        .op("PlayFailSound", &Vehicle_collision::PlayFailSound)
        .op("PlaycOMPLETESound", &Vehicle_collision::PlaycOMPLETESound)
        .op("Truck_On", &Vehicle_collision::Truck_On)
        .op("Woods_On", &Vehicle_collision::Woods_On);
}

namespace {
GP_Manager* Outcome() {
    return GP_Manager::_Instance.get();
}

// Accepts an empty reference, so scene objects that a level leaves unset are skipped.
void Activate(const Ref<GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}

// The mesh renderer of the object, else of its parent.
MeshRenderer* RendererOf(GameObject& go) {
    if (auto* r = go.GetComponent<MeshRenderer>()) return r;
    if (Transform* p = go.transform().parent()) return p->gameObject().GetComponent<MeshRenderer>();
    return nullptr;
}

void TurnRed(GameObject& go) {
    if (MeshRenderer* r = RendererOf(go)) r->material().color = Color(1, 0, 0, 1);
}

// The object whose collider was hit: tags sit on that part, even when it belongs to a bigger body
// and the report names the body's object.
GameObject* HitObject(const Collision& c) {
    if (Collider* col = c.collider.get()) return &col->gameObject();
    return c.gameObject.get();
}
}  // namespace

// The table reorders the levels: 0 and 1 keep their own number, 2, 3 and 4 take the child one
// higher, and 5 takes child 2. So level 2 gives child 3, and level 6 or a negative number gives
// -1, which Truck_On takes as no trailer to show.
int Vehicle_collision::TrailerVariant(int level) {
    static const int kVariant[] = {0, 1, 3, 4, 5, 2};
    return level >= 0 && level <= 5 ? kVariant[level] : -1;
}

void Vehicle_collision::Start() {
    // The first vehicle to start takes the shared reference; later ones leave it while it still
    // points to a live component.
    if (!ins) ins = this;
    // Overwrites whatever currentLives the level data carried, so maxLives is the one that sets
    // the starting count.
    currentLives = maxLives;
    UpdateLifeUI();
}

void Vehicle_collision::UpdateLifeUI() {
    Game_Manager* gm = Game_Manager::_Instance.get();
    if (gm && gm->lifeText) gm->lifeText->text = "Lives: " + std::to_string(currentLives);
}

void Vehicle_collision::ReduceLife() {
    // With no lives left a further hit does nothing, so the fail sound and the failure report come
    // once, on the step from 1 to 0. With maxLives at 5, the fifth call is the one that fails the
    // level.
    if (currentLives <= 0) return;
    --currentLives;
    UpdateLifeUI();
    if (currentLives <= 0) {
        PlayFailSound();
        if (GP_Manager* gp = Outcome()) gp->FaildBecause("Out of lives: the last hit took the last one.");
    }
}

// A missing source or an unset clip makes the call silent, so the three named sounds need no
// checks of their own.
void Vehicle_collision::PlayOneShot(const AudioClip& clip) {
    if (audioSource && clip) audioSource->PlayOneShot(clip);
}
void Vehicle_collision::PlayCollisionSound() {
    PlayOneShot(collisionSound);
}
void Vehicle_collision::PlayFailSound() {
    PlayOneShot(FailSound);
}
void Vehicle_collision::PlaycOMPLETESound() {
    PlayOneShot(CompleteSound);
}

// Also reached through OnPartCollision for a hitched trailer. A "Failed" object ends the level
// whatever lives remain; a "Prob" object costs one life through HitRoutine; other tags are
// ignored.
void Vehicle_collision::OnCollisionEnter(const Collision& collision) {
    GameObject* other = HitObject(collision);
    if (!other) return;
    if (other->CompareTag("Failed")) {
        if (GP_Manager* gp = Outcome()) gp->FaildBecause("You hit a fatal rock: it ends the level at once.");
        return;
    }
    if (other->CompareTag("Prob")) {
        // The tag goes before the routine starts, so later contacts with the same prop match
        // nothing and one prop costs one life, even while the routine is still waiting.
        other->SetTag("Untagged");
        PlayCollisionSound();
        StartCoroutine(HitRoutine(collision), "HitRoutine");
    }
}

// Takes the collision by value because the routine outlives the physics callback that handed over
// the reference.
Routine Vehicle_collision::HitRoutine(Collision collision) {
    Ref<GameObject> other = HitObject(collision);
    if (!other) co_return;
    // Kept as a Ref since the prop can be destroyed during the 0.3 s wait; the second test of the
    // body after the wait catches that.
    Ref<Rigidbody> body = other->GetComponent<Rigidbody>();
    Transform* parent = other->transform().parent();
    // A prop's tagged collider may be a child of the object that holds the body, so the parent is
    // tried next.
    if (!body && parent) body = parent->gameObject().GetComponent<Rigidbody>();
    Ref<MeshRenderer> renderer = RendererOf(*other);

    Game_Manager* gm = Game_Manager::_Instance.get();
    if (gm && gm->hitEfect) {
        // A report without contact points puts the effect at the prop itself.
        Vector3 point =
            collision.contacts.empty() ? other->transform().position() : collision.contacts[0].point;
        // Without contacts the effect faces straight up, since there is no surface normal to turn
        // it along.
        Vector3 normal = collision.contacts.empty() ? Vector3::up() : collision.contacts[0].normal;
        GameObject& fx = Engine::Current().Instantiate(*gm->hitEfect);
        fx.transform().SetPosition(point + Vector3::up() * 2.0f);
        fx.transform().SetRotation(Quaternion::LookRotation(normal));
    }
    // The prop turns red before the wait, so the hit shows at once although the life may go 0.3 s
    // later.
    if (renderer) renderer->material().color = Color(1, 0, 0, 1);
    if (body) {
        co_await WaitForSeconds{0.3};
        // Knocked away, it stops where it got to, but stays a body that falls, settles and can be
        // pushed: a prop made kinematic here stood fast against the trailer or in front of the
        // cab and held the truck with its wheels turning.
        if (body) {
            body->SetVelocity({});
            body->SetAngularVelocity({});
        }
        // Outside the test above, so the life is still lost when the body disappeared during the
        // wait.
        ReduceLife();
    } else {
        ReduceLife();
    }
}

// Each trigger entered starts its own routine; one whose tag matches no branch there ends without
// effect.
void Vehicle_collision::OnTriggerEnter(Collider& zone) {
    StartCoroutine(ZoneRoutine(Ref<Collider>(zone)), "ZoneRoutine");
}

Routine Vehicle_collision::ZoneRoutine(Ref<Collider> zoneCollider) {
    if (!zoneCollider) co_return;
    Ref<GameObject> zone = &zoneCollider->gameObject();
    Game_Manager* gm = Game_Manager::_Instance.get();
    if (!gm) co_return;
    // Held as a Ref because the finish and lift branches wait, and the selected vehicle can change
    // or go away meanwhile.
    Ref<GameObject> vehicle = gm->Vehicle_Selected;
    if (!vehicle) co_return;

    if (zone->CompareTag("Finish")) {
        // Cleared before the first wait, so rolling out of the zone and back in cannot start the
        // finish a second time.
        zone->SetTag("Untagged");
        Ref<GameObject> end = gm->EndSequence();
        // A level without an end sequence completes at once, with no parking and no waits.
        if (!end) {
            if (GP_Manager* gp = Outcome()) gp->Complete();
            co_return;
        }
        if (Transform* park = zone->transform().GetChild(0)) {
            vehicle->transform().SetLocalPosition(park->position());
            vehicle->transform().SetLocalRotation(park->rotation());
        }
        Ref<Rigidbody> body = vehicle->GetComponent<Rigidbody>();
        // The body is held for 0.1 s, left to the physics for 1 s, then held for good. The end
        // sequence therefore starts 1.1 s after the zone was entered, and the level completes 10 s
        // later, at 11.1 s.
        if (body) body->isKinematic = true;
        co_await WaitForSeconds{0.1};
        if (body) body->isKinematic = false;
        co_await WaitForSeconds{1};
        if (body) body->isKinematic = true;
        if (end) end->SetActive(true);
        co_await WaitForSeconds{10};
        if (GP_Manager* gp = Outcome()) gp->Complete();
    } else if (zone->CompareTag("connect")) {
        zone->SetActive(false);
        vehicle->SetActive(false);
        // Remembers the object the zone belongs to, so that Truck_On can hide it when the trailer
        // on the truck appears.
        if (Transform* p = zone->transform().parent()) trailer_model = &p->gameObject();
        Activate(gm->rovo_camera, false);
        Activate(gm->Rovo_convas, false);
        if (GameObject* cut = gm->HitchingCutScene(gm->Level_Number)) {
            cut->SetActive(true);
            if (Transform* holder = cut->transform().GetChild(1)) {
                // Child 1 of the cut scene holds the vehicle models in the order of
                // Vehicle_Number, so the scene shows the vehicle being driven.
                if (Transform* model = holder->GetChild(gm->Vehicle_Number))
                    model->gameObject().SetActive(true);
            }
            Invoke("Truck_On", 6.1f);
        }
        // Moved while it is inactive, so the vehicle is already in the zone's pose when Truck_On
        // shows it again.
        vehicle->transform().SetPosition(zone->transform().position());
        vehicle->transform().SetRotation(zone->transform().rotation());
    } else if (zone->CompareTag("woods")) {
        zone->SetActive(false);
        // Keeps the physics from moving the truck during the cut scene; Woods_On releases it.
        if (auto* body = vehicle->GetComponent<Rigidbody>()) body->isKinematic = true;
        Activate(gm->rovo_camera, false);
        Activate(gm->Rovo_convas, false);
        Activate(gm->cut_scene_lvl2_woods, true);
        if (auto* cam = vehicle->GetComponent<camera_angle>()) cam->SetEnabled(false);
        if (Transform* pose = zone->transform().GetChild(0)) {
            vehicle->transform().SetPosition(pose->position());
            vehicle->transform().SetRotation(pose->rotation());
        }
        Invoke("Woods_On", 15.1f);
    } else if (zone->CompareTag("UpLift")) {
        // As a child of the lift the vehicle is carried along by the animation started next. After
        // 2 s it is detached and has no parent.
        vehicle->transform().SetParent(&zone->transform(), true);
        if (auto* anim = zone->GetComponent<Animator>()) anim->SetEnabled(true);
        co_await WaitForSeconds{2};
        if (vehicle) vehicle->transform().SetParent(nullptr, true);
    } else if (zone->CompareTag("Enemy")) {
        // The animator sits on the zone's parent, and switching it off stops the hazard's motion.
        // The life goes at once here, without the delay a prop with a body has.
        if (Transform* p = zone->transform().parent()) {
            if (auto* anim = p->gameObject().GetComponent<Animator>()) anim->SetEnabled(false);
        }
        TurnRed(*zone);
        PlayCollisionSound();
        ReduceLife();
    }
}

void Vehicle_collision::Truck_On() {
    // This is also a registered operation that can be called by name before its time; dropping the
    // pending call keeps the hand-back from running twice.
    CancelInvoke("Truck_On");
    Game_Manager* gm = Game_Manager::_Instance.get();
    if (!gm) return;
    Activate(gm->Vehicle_Selected, true);
    Activate(gm->rovo_camera, true);
    Activate(gm->Rovo_convas, true);
    // Switches off the cut scenes of all six level numbers, so it need not know which one was
    // playing.
    for (int level = 0; level <= 5; ++level) {
        if (GameObject* cut = gm->HitchingCutScene(level)) cut->SetActive(false);
    }
    Activate(trailer_model, false);
    int variant = TrailerVariant(gm->Level_Number);
    if (Trailer && variant >= 0) {
        // The hitched trailer is a child already present on the truck; showing it while
        // trailer_model is hidden makes the two look like one object.
        if (Transform* child = Trailer->transform().GetChild(variant)) child->gameObject().SetActive(true);
    }
    if (gm->Vehicle_Selected) {
        if (auto* cam = gm->Vehicle_Selected->GetComponent<camera_angle>()) {
            cam->camera_distance = 32;
            cam->camera_height = 9;
        }
    }
    if (GP_Manager* gp = Outcome()) gp->Showinter_Connect();
}

// Undoes what the "woods" branch of ZoneRoutine set: physics, camera, driving canvas and cut scene
// return to driving, and the loaded wood is shown.
void Vehicle_collision::Woods_On() {
    CancelInvoke("Woods_On");
    Game_Manager* gm = Game_Manager::_Instance.get();
    if (!gm) return;
    Activate(woods_lvl2, true);
    if (gm->Vehicle_Selected) {
        if (auto* body = gm->Vehicle_Selected->GetComponent<Rigidbody>()) body->isKinematic = false;
    }
    Activate(gm->rovo_camera, true);
    Activate(gm->Rovo_convas, true);
    Activate(gm->cut_scene_lvl2_woods, false);
    if (gm->Vehicle_Selected) {
        if (auto* cam = gm->Vehicle_Selected->GetComponent<camera_angle>()) cam->SetEnabled(true);
    }
}

void TrailerContacts::Describe(TypeBuilder<TrailerContacts>&) {}

// The search starts at the trailer's parent, so a trailer with no parent reports nothing. A
// vehicle whose component is disabled or inactive ignores the contact as well.
void TrailerContacts::OnCollisionEnter(const Collision& collision) {
    // The truck's own Vehicle_collision, above the trailer in the hierarchy.
    Transform* up = transform().parent();
    Vehicle_collision* vehicle = up ? up->gameObject().GetComponentInParent<Vehicle_collision>() : nullptr;
    if (vehicle && vehicle->isActiveAndEnabled()) vehicle->OnPartCollision(collision);
}
