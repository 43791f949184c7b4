"""Ensembles: members on threads of this process and on a LocalCluster of two worker
processes on loopback give the results of the members run one after another, bit for bit;
a failing member keeps its error while the others finish; the statistics follow from the
members."""
import pickle

import numpy as np
import pytest

import lsgrav
from lsgrav import ensemble
from conftest import read_arrays


def disc_problem(name="profile", centre=300.0):
    """A disc under 21 stations, physical model, inverted from a slab."""
    section = lsgrav.Section.from_centres(np.arange(20) * 10.0 + 5.0, np.arange(40) * 10.0 + 5.0)
    X, Z = np.meshgrid(section.x, section.z)
    truth = (np.hypot(X - centre, Z - 100) - 40) / 10
    stations = np.column_stack([np.linspace(0, 400, 21), np.zeros(21)])
    observed = lsgrav.section_gravity(truth, section, stations, 400.0, coverage="fractional")
    sigma = 0.01 * abs(observed).max()
    return ensemble.Problem(observed, stations, section, 400.0, ensemble.Slab(40, 160), sigma,
                            options={"max_iterations": 80}, name=name)


def same(a, b):
    assert [m.label for m in a.members] == [m.label for m in b.members]
    for x, y in zip(a.members, b.members):
        np.testing.assert_array_equal(x.inside, y.inside)
        np.testing.assert_array_equal(x.chi2, y.chi2)
        np.testing.assert_array_equal(x.predicted, y.predicted)
        assert (x.fits, x.stop_reason, x.iterations) == (y.fits, y.stop_reason, y.iterations)
    np.testing.assert_array_equal(a.probability, b.probability)
    assert (a.fitted, a.mass_mean, a.mass_spread) == (b.fitted, b.mass_mean, b.mass_spread)


def test_without_a_client_members_run_on_threads(monkeypatch):
    distributed = pytest.importorskip("distributed")
    with pytest.raises(ValueError):
        distributed.get_client()  # no client yet in this process
    for name in ("Client", "LocalCluster"):
        monkeypatch.setattr(distributed, name, None)  # any use of Dask fails
    members = ensemble.noise_members(disc_problem(), 4)
    same(ensemble.run(members, progress=False), ensemble.run_serial(members))


@pytest.fixture(scope="module")
def client():
    distributed = pytest.importorskip("distributed")
    with ensemble.local_cluster(2) as cluster, distributed.Client(cluster, set_as_default=False) as c:
        assert all(address.startswith("tcp://127.0.0.1:") for address in c.scheduler_info()["workers"])
        yield c


def test_threads_and_cluster_equal_serial(client):
    problem = disc_problem()
    members = (ensemble.noise_members(problem, 6, seed=3) + ensemble.alpha_members(problem, [0.1, 2.0])
               + ensemble.start_members(problem, [ensemble.HalfSpace(120),
                                                  problem.start.psi(problem.section)]))
    serial = ensemble.run_serial(members)
    same(ensemble.run(iter(members), threads=1, progress=False), serial)  # a generator will do
    same(ensemble.run(members, threads=3, progress=False), serial)
    for _ in range(2):  # the second run sends the same problem to the same workers again
        same(ensemble.run(members, client, progress=False), serial)
    # The statistics are those of the members.
    fitting = [m for m in serial.members if m.fits]
    assert serial.fitted == len(fitting) > 0
    np.testing.assert_array_equal(serial.probability, np.mean([m.inside for m in fitting], axis=0))
    assert serial.mass_mean == pytest.approx(np.mean([m.mass[-1] for m in fitting]))
    assert not np.array_equal(serial.members[0].inside, serial.members[1].inside)  # noise matters


def test_a_failing_member_keeps_its_error(client):
    problem = disc_problem()
    bad = ensemble.Member(problem, "bad start", start=np.ones((3, 3)))
    members = ensemble.noise_members(problem, 3) + [bad]
    serial = ensemble.run_serial(members)
    submitted = ensemble.submit(members, client, retries=0)
    finished = {m.label: m for m in ensemble.as_completed(submitted)}
    for result in (serial, ensemble.run(members, progress=False),
                   ensemble.run(members, client, progress=False)):
        failed = result.members[-1]
        assert [m.label for m in result.failed] == ["bad start"] and failed.inside is None
        assert isinstance(failed.error, ValueError)
        assert failed.error.identifier == "lsgrav:lsgravInvert:sizesDisagree"
        assert result.fitted == serial.fitted > 0  # the other members count, the failed one not
        np.testing.assert_array_equal(result.probability, serial.probability)
    assert set(finished) == {m.label for m in members}
    assert finished["bad start"].error.identifier == "lsgrav:lsgravInvert:sizesDisagree"
    with pytest.raises(ValueError, match="sizes|must be"):  # nothing ran: the member's own error
        ensemble.run_serial(members[-1:])


def test_an_active_client_is_used(client):
    def computed():  # seconds the cluster's workers have spent on members so far
        def seconds(dask_scheduler):
            prefix = dask_scheduler.task_prefixes.get("lsgrav-member")
            return prefix.all_durations["compute"] if prefix else 0.0
        return client.run_on_scheduler(seconds)

    members = ensemble.noise_members(disc_problem(), 2)
    before = computed()
    ensemble.run(members, progress=False)  # the fixture's client is not the default one
    assert computed() == before
    with client.as_current():
        ensemble.run(members, progress=False)
    assert computed() > before


@pytest.mark.parametrize("call, error", [
    (lambda p: ensemble.run(ensemble.noise_members(p, 2), n_workers=0), ValueError),
    (lambda p: ensemble.run(ensemble.noise_members(p, 2), threads=0), ValueError),
    (lambda p: ensemble.run(ensemble.noise_members(p, 2), threads=2.0), TypeError),
    (lambda p: ensemble.run(ensemble.noise_members(p, 2), threads=2, n_workers=2), ValueError),
    (lambda p: ensemble.run([]), ValueError),
    (lambda p: ensemble.noise_members(p, -1), ValueError),
    (lambda p: ensemble.crossed(ensemble.noise_members(p, 1), 0), ValueError),
], ids=["n_workers=0", "threads=0", "threads=2.0", "threads and n_workers", "no members",
        "noise_members(p, -1)", "crossed(m, 0)"])
def test_refused_at_once(call, error):
    with pytest.raises(error):
        call(disc_problem())


def test_results_and_reprs_are_small():
    problem = disc_problem()
    member = ensemble.Member(problem, "one", start=problem.start.psi(problem.section))
    result = ensemble.run_serial([member]).members[0]
    assert max(len(repr(problem)), len(repr(member)), len(repr(result))) < 200
    sent = pickle.dumps(result)
    assert len(sent) < result.inside.size / 8 + 3000  # the mask travels as bits
    back = pickle.loads(sent)
    np.testing.assert_array_equal(back.inside, result.inside)
    assert back.inside.dtype == bool and back.chi2.tolist() == result.chi2.tolist()


def test_progress_in_a_log_file_is_lines(capfd):
    ensemble.run(ensemble.noise_members(disc_problem(), 4), threads=2)
    lines = capfd.readouterr().err
    assert "\r" not in lines and lines.splitlines()[-1].startswith("lsgrav.ensemble: 4/4 members done")


def test_problems_of_one_name_are_refused():
    members = ensemble.profile_members([disc_problem("line"), disc_problem("line", 250.0)])
    with pytest.raises(ValueError, match="distinct names"):
        ensemble.run_serial(members)


def test_a_survey_file_is_a_problem():
    from conftest import SOURCE_DIR
    survey = SOURCE_DIR / "examples" / "twoBodies.csv"
    problem = ensemble.survey_problem(survey, 350.0, 150, 20, ensemble.Slab(-160, 100), padding=100)
    result = ensemble.run_serial(ensemble.alpha_members(problem, [0.1, 0.3]))
    assert result.profile == "twoBodies" and result.fitted == 2
    air = problem.options["outside"]
    assert air.any() and not result.probability[air].any()  # nothing grows in the air


def test_many_profiles_give_one_result_each(client, tmp_path):
    problems = [disc_problem("west", 150.0), disc_problem("east", 250.0)]
    members = ensemble.crossed(ensemble.profile_members(problems), 2)
    results = ensemble.run(members, client, progress=False)
    assert set(results) == {"west", "east"}
    serial = ensemble.run_serial(members)
    for name in results:
        same(results[name], serial[name])
        assert len(results[name].members) == 2
    figure = results["west"].plot(tmp_path / "west.png")
    assert figure.read_bytes()[:4] == b"\x89PNG"


def test_a_start_from_the_data_is_built_from_each_members_data():
    # The member of FromData is the inversion from start_psi None.
    problem = disc_problem()
    members = ensemble.start_members(problem, [ensemble.FromData(), ensemble.Slab(40, 160)])
    result = ensemble.run_serial(members)
    direct = lsgrav.invert(problem.observed, problem.stations, problem.section, 400.0, None,
                           sigma=problem.sigma, **problem.options)
    np.testing.assert_array_equal(result.members[0].inside, direct.Psi <= 0)


def test_the_same_members_give_octaves_ensemble(octave, tmp_path):
    """Octave's lsgravEnsemble and this module on the same survey and members (the default
    members with contrast bounds, an alpha and a regional member): the same probability
    map, chi^2 and masses, bit for bit, and the same trade-off table."""
    x = np.arange(40) * 10.0 + 5.0
    section = lsgrav.Section.from_centres(np.arange(20) * 10.0 + 5.0, x)
    stations = np.column_stack([x, np.zeros(40)])
    line_mass = 400.0 * np.pi * 40.0 ** 2  # the line mass of a cylinder R 40 m at 100 m
    observed = 2 * 6.6743e-11 * line_mass * 100.0 / ((x - 200.0) ** 2 + 100.0 ** 2) * 1e5
    np.savetxt(tmp_path / "observed.txt", observed)
    octave(f"""o = load ('{tmp_path / 'observed.txt'}'); s = lsgravSection ((5:10:195)', 5:10:395);
           e = lsgravEnsemble (o, [(5:10:395)', zeros(40, 1)], s, [300 500], 'sigma', 0.002,
                               'noise', 2, 'alphas', 0.5, 'regionals', {{'linear'}});
           chi2 = cellfun (@(m) m.chi2(end), e.members); mass = cellfun (@(m) m.mass(end), e.members);
           writeArrays ('{tmp_path}', 'probability', e.probability); writeArrays ('{tmp_path}', 'chi2', chi2);
           writeArrays ('{tmp_path}', 'mass', mass); writeArrays ('{tmp_path}', 'tradeoff', e.tradeoff);
           writeArrays ('{tmp_path}', 'centroidRange', e.centroidRange);""".replace("\n", " "), tmp_path)
    recorded = read_arrays(tmp_path)
    problem = ensemble.Problem(observed, stations, section, (300.0, 500.0), ensemble.FromData(), 0.002)
    members = (ensemble.default_members(problem, noise=2) + ensemble.alpha_members(problem, [0.5])
               + ensemble.regional_members(problem, ["linear"]))
    result = ensemble.run(members, threads=4)
    assert len(result.members) == recorded["chi2"].size == 13
    np.testing.assert_array_equal(result.probability, recorded["probability"])
    np.testing.assert_array_equal([m.chi2[-1] for m in result.members], recorded["chi2"].ravel())
    np.testing.assert_array_equal([m.mass[-1] for m in result.members], recorded["mass"].ravel())
    np.testing.assert_array_equal(result.tradeoff["member"] + 1, recorded["tradeoff.member"].ravel())
    np.testing.assert_array_equal(result.tradeoff["depth"], recorded["tradeoff.depth"].ravel())
    np.testing.assert_allclose(result.centroid_range, recorded["centroidRange"], rtol=1e-12)
