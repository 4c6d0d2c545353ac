// The net checker that the edit tests lean on finds a net broken on purpose:
// each case breaks one registration of a sound cube, expects its line, and
// mends the net again so that the surface is taken down as it was built.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/HullFixtures.h"
#include "support/SubdivisionNetChecker.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

struct TNetCheckerCase {
  const char* Name;
  std::function<void(TMavaSubdivisionSurface&)> Break, Mend;
  const char* Expected;
};

}  // namespace

TEST(SubdivisionNetChecker, NamesEachBrokenRegistration) {
  const TNetCheckerCase cases[] = {
      {"a point forgets a face",
       [](TMavaSubdivisionSurface& S) { S.ControlPoints.Items(3)->DeleteFace(S.ControlPoints.Items(3)->Faces()[0]); },
       [](TMavaSubdivisionSurface& S) {
         for (TMavaSubdivisionControlFace* f : S.ControlFaces)
           if (f->Points().Contains(S.ControlPoints.Items(3))) S.ControlPoints.Items(3)->AddFace(f);
       },
       "is not listed by its point"},
      {"a face is taken out of the net",
       [](TMavaSubdivisionSurface& S) { S.ControlFaces.Delete(S.ControlFaces.Count() - 1); },
       nullptr,  // mended below: the face is kept aside
       "lists a face outside the mesh"},
      {"a layer forgets a face",
       [](TMavaSubdivisionSurface& S) { S.ControlFaces.Items(2)->Layer->DeleteControlFace(S.ControlFaces.Items(2)); },
       [](TMavaSubdivisionSurface& S) { S.ControlFaces.Items(2)->Layer->Items.Add(S.ControlFaces.Items(2)); },
       "is not listed by its layer"},
      {"an edge listed twice",
       [](TMavaSubdivisionSurface& S) { S.ControlEdges.Add(S.ControlEdges.Items(5)); },
       [](TMavaSubdivisionSurface& S) { S.ControlEdges.Delete(S.ControlEdges.Count() - 1); },
       "two edges join the same points"},
  };
  for (const TNetCheckerCase& c : cases) {
    auto s = TMavaSubdivisionSurface::Create();
    AddCube(*s, 2.0);
    ASSERT_EQ(NetProblems(*s), "") << c.Name;
    TMavaSubdivisionControlFace* last = s->ControlFaces.Items(s->ControlFaces.Count() - 1);
    c.Break(*s);
    EXPECT_NE(NetProblems(*s).find(c.Expected), std::string::npos) << c.Name << ":\n" << NetProblems(*s);
    if (c.Mend) c.Mend(*s);
    else s->ControlFaces.Add(last);
    EXPECT_EQ(NetProblems(*s), "") << c.Name << " (mended)";
  }
}
