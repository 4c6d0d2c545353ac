#pragma once
// What deleting a critical point, a wind silhouette or a tank tells the modules that
// refer to them: the loading conditions, damage stability, and the drawings
// with the stability booklet. Those modules sit above the model or are not
// built yet, so each installs its own listener (not owned; null restores the
// default). The defaults do what the model's stand-ins can hold: the
// probabilistic damage stability's silhouette reference is cleared, without
// asking, and the model's loading conditions and booklet are told;
// everything else has nobody to tell yet.
class TTavren;
class TTavrenBase;
class TMavaCriticalPoint;
class TMavaWindSilhouette;

class IMavaLoadCaseUsers {
public:
  virtual ~IMavaLoadCaseUsers() = default;
  // Every loading condition of Model that uses Silhouette drops it and is
  // marked not calculated. The default tells the model's list.
  virtual void ForgetWindSilhouette(TTavren& Model, const TMavaWindSilhouette* Silhouette);
  // Every loading condition of Model drops its items' links to the tank
  // (which is still whole when this is called) and is marked not
  // calculated; so do the list's drawings and moveable objects. The
  // default tells the model's list.
  virtual void ForgetTank(TTavren& Model, const TTavrenBase* Tank);
};

class IMavaDamageUsers {
public:
  virtual ~IMavaDamageUsers() = default;
  // The damaged maximum-VCG input of the damage-stability preferences and
  // the deterministic solutions drop the silhouette; the probabilistic damage
  // stability clears its reference without asking. The default clears the
  // probabilistic module's reference.
  virtual void ForgetWindSilhouette(TTavren& Model, const TMavaWindSilhouette* Silhouette);
  // The probabilistic damage stability takes the point out of its zones and
  // cases.
  virtual void ForgetCriticalPoint(TTavren& Model, const TMavaCriticalPoint* Point) {
    (void)Model;
    (void)Point;
  }
  // The damage cases take the tank out of their flooded spaces.
  virtual void ForgetTank(TTavren& Model, const TTavrenBase* Tank) {
    (void)Model;
    (void)Tank;
  }
};

class IMavaDrawingUsers {
public:
  virtual ~IMavaDrawingUsers() = default;
  // The stability booklet is told that Object (a wind silhouette, a tank)
  // was removed. The default tells the model's booklet.
  virtual void ObjectRemoved(TTavren& Model, const TTavrenBase* Object);
};

IMavaLoadCaseUsers& LoadCaseUsers();
void InstallLoadCaseUsers(IMavaLoadCaseUsers* Users);
IMavaDamageUsers& DamageUsers();
void InstallDamageUsers(IMavaDamageUsers* Users);
IMavaDrawingUsers& DrawingUsers();
void InstallDrawingUsers(IMavaDrawingUsers* Users);
