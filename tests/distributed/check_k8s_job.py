"""The Kubernetes Indexed Job of contrib/k8s/, checked for its structure
(no cluster here to run it): an Indexed Job whose parallelism and PARTS
match its completions, whose pod renders --part (JOB_COMPLETION_INDEX + 1)
/ PARTS, and whose every index's part, worked out here as the shell would,
is 1 .. PARTS once each.
Usage: check_k8s_job.py MANIFEST"""

import re
import subprocess
import sys

import yaml

with open(sys.argv[1], encoding="utf-8") as f:
    job = yaml.safe_load(f)
problems = []


def need(condition, message):
    if not condition:
        problems.append(message)


need(job.get("apiVersion") == "batch/v1" and job.get("kind") == "Job", "not a batch/v1 Job")
spec = job["spec"]
need(spec.get("completionMode") == "Indexed", "completionMode is not Indexed")
completions = spec.get("completions")
need(isinstance(completions, int) and completions >= 1, "completions is not a count")
need(spec.get("parallelism") == completions, "parallelism differs from completions")
pod = spec["template"]["spec"]
need(pod.get("restartPolicy") in ("Never", "OnFailure"), "restartPolicy must not be Always")
(container,) = pod["containers"]
env = {e["name"]: e.get("value") for e in container.get("env", [])}
need(env.get("PARTS") == str(completions), "PARTS differs from completions")
script = " ".join(container["command"][2:] + container.get("args", []))
need(container["command"][:2] == ["/bin/sh", "-c"], "the part needs a shell to work it out")
need("--render-zoom" in script, "the pod does not run --render-zoom")
match = re.search(r'--part "\$\(\(JOB_COMPLETION_INDEX \+ 1\)\)/\$PARTS"', script)
need(match is not None, "the part is not (JOB_COMPLETION_INDEX + 1)/PARTS")
for option in ("--deep", "--centre", "--extent", "--to-extent", "--frames", "--size"):
    need(option in script.split(), f"the pod's command lacks {option}")
mounts = {m["mountPath"] for m in container.get("volumeMounts", [])}
need(any(re.search(r"--render-zoom " + re.escape(m) + r"\b", script) for m in mounts),
     "the frames' folder is not on a mounted volume")
# The manifest's own --part text, worked out by the shell for every index
# Kubernetes hands out: each part 1 .. PARTS once.
if match is not None:
    expression = match.group(0)[len("--part "):]
    parts = []
    for index in range(completions):
        out = subprocess.run(["/bin/sh", "-c", "echo " + expression], check=True,
                             capture_output=True, text=True,
                             env={"JOB_COMPLETION_INDEX": str(index), "PARTS": env["PARTS"]})
        parts.append(out.stdout.strip())
    need(sorted(parts) == sorted(f"{i}/{completions}" for i in range(1, completions + 1)),
         f"the indexes give the parts {parts}")
if problems:
    print("FAIL: " + "; ".join(problems), file=sys.stderr)
    sys.exit(1)
print(f"k8s: an Indexed Job of {completions} parts, each part once")
